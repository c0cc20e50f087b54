// Walking the systems and staff rows of one page, shared by the vertical
// placement of staves and the commands that fill a page.
#pragma once

// A header of the model's own; other subsystems include the model's public
// record layer (see model/ScoreModel.h).
#ifndef STV_MODEL_INTERNALS
#error "model-internal header: include model/ScoreModel.h or another header of the record layer"
#endif

#include "model/ScoreModel.h"

namespace PageRows {

// SystemStaffEntry flag bit 0: the row is shown.
constexpr uint8_t kRowShown = 0x01;
// Room kept below a page's last row: it counts for the page's reach and
// Center Staves keeps it free above the page frame's bottom.
constexpr int kBottomRoom = 32;

// The page at an index of the current document, or null.
PageNode* Page(uint16_t index);
// The page's first system, or null when it has none.
SystemNode* FirstSystem(const PageNode* page);
// Entries of a system that can be walked: as many as its node holds and the
// score has rows.
int EntryCount(const SystemNode* system);
// Line heights of the notice lines (text items 14 to 19) that hold text:
// room they take at the bottom of every page.
int TextItemsHeight();

} // namespace PageRows

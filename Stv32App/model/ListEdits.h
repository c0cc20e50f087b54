// The model's own edits of the document's lists: keeping the places where the
// last look-ups ended (MeasureList.cpp) in step, and the appends that reflow
// makes at the end of the system and page lists (SystemsAndPages.cpp).
#pragma once

// A header of the model's own; other subsystems include the model's public
// record layer (see model/ScoreModel.h).
#ifndef STV_MODEL_INTERNALS
#error "model-internal header: include model/ScoreModel.h or another header of the record layer"
#endif

#include "model/ScoreTypes.h"

// The system and page lists were changed: their next look-ups start at the head.
void ForgetSystemAndPagePositions();
// A new node took the place of the measure node at `index` of a list, after
// `before` (null when not known).
void NoteMeasureReplaced(int16_t list, int16_t index, MeasureNode* node, MeasureNode* before);

// Appends a system to the last page, modelled on the last system, as
// InsertSystem at the page's end does, with its first measure and page
// set as renumbering would set them. Null when it cannot be made.
SystemNode* AppendSystemToPage(PageNode* page, uint16_t pageIndex, SystemNode* last);
// Appends a page after the last page with one system modelled on the last
// system, as InsertPage with one system does, numbered like AppendSystemToPage.
// Null (nothing changed) when either cannot be made.
PageNode* AppendPageWithSystem(PageNode* lastPage, uint16_t index, SystemNode* last);

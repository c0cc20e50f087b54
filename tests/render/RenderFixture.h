// What the drawing tests share: GDI+ started for the whole test program, a
// new score open and current, the program's fonts listed as the font scan
// lists them, the scale factor set as zoom or printing sets it, and a record
// of a device context's selections to check that drawing put them back.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "model/ScoreModel.h"

// Font indexes of the list the fixture installs.
enum TestFont { kTestCorvina = 0, kTestTimes, kTestTahoma, kTestInkMusic, kTestFontCount };

// The fonts and, for the whole program, GDI+: what start-up provides.
void InstallProgramFonts();
void RestoreProgramFonts();

// Both scale factors, as SetZoomScale leaves them for a zoom percent (or as
// printing sets them to the printer's dots per inch: pass the dpi × 100 / 72).
void SetZoomPercent(int percent);
void SetScaleFactor(int factor);

// Records for the drawers: a three-point line mark of a code (staff 0, row 0,
// its points left to the caller) and a tie (curvature in quarter spaces,
// flags, start and end x, staff position of both ends).
std::vector<uint8_t> LineMarkRecord(uint8_t code);
std::vector<uint8_t> TieRecord(int8_t curvature, uint8_t flags, int16_t startX, int16_t endX, int8_t position);

// The row the drawing tests draw on: a shown five-line staff of size 2, line space 6, top line
// at 176 and bottom line and lyric line at 200.
inline SystemStaffEntry FiveLineTestRow()
{
    SystemStaffEntry entry{};
    entry.size = 2;
    entry.lineSpace = 6;
    entry.lyricLine = 200;
    entry.top = 176;
    entry.bottom = 200;
    entry.flags = 1;
    return entry;
}

// What a device context has selected and set that drawing may change.
struct DcState {
    HGDIOBJ font, pen, brush;
    COLORREF text, background;
    int backgroundMode, textAlign, rop2, arcDirection, mapMode, polyFillMode;
    POINT position;

    static DcState Of(HDC dc);
    bool operator==(const DcState& other) const;
    std::string Describe() const;
};

class RenderFixture : public OpenScoreFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Selects the music font at a size (device units) into dc.
    static HFONT SelectMusicFont(HDC dc, int size);
};

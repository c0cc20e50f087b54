// Clefs and key signatures drawn on a staff row, read back from a metafile:
// each glyph with its reference point, against the positions of the clef
// and key tables; codes past the tables draw nothing.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "MetafileRecorder.h"
#include "RenderFixture.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "render/RenderState.h"

namespace {

// The glyph codes are the ASCII characters '#', 'b' and 'n'.
constexpr uint8_t kSharp = 0x23, kFlat = 0x62, kNatural = 0x6E;

using Glyph = MusicGlyph;

// The drawing tests start from one five-line row at 100 % and work out their expected points
// through ScaleX and StaffPositionY, so the row and the zoom must be set before either is called.
class ClefKey : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        entry_ = FiveLineTestRow();
        SetRowDrawRow(&entry_);
        SetZoomPercent(100);
    }

    // Draws with the row's music font selected and returns the glyphs.
    template <typename Draw>
    std::vector<Glyph> Record(Draw draw)
    {
        MetafileRecorder rec;
        SetTextAlign(rec.dc(), TA_BASELINE | TA_LEFT);
        // The metrics come first because the next line takes its font size from them; in the other
        // order the font would have the size left by an earlier call.
        SetStaffSizeMetrics(entry_.size, rec.dc());
        HFONT previous = SelectMusicFont(rec.dc(), StaffSizeMetrics.fontSize);
        rec.Mark();
        draw(rec.dc());
        // GDI does not delete a font that is still selected into a device context, so the old one
        // goes back before the recording is finished.
        SelectObject(rec.dc(), previous);
        rec.Finish();
        return MusicGlyphs(rec);
    }

    // A member and not a local of SetUp, so the address given to SetRowDrawRow stays valid while
    // the test draws.
    SystemStaffEntry entry_;
};

// Accidentals expected: glyph, staff position, and whether a half-step gap
// comes before it.
struct Accidental {
    uint8_t glyph;
    int position;
    // The gap moves this accidental and those after it, since the expected x runs on.
    bool gapBefore = false;
};

struct KeyCase {
    const char* name;
    // Keys 1 to 7 have that many flats and keys from 8 on have key - 7 sharps: 10 is three sharps,
    // 12 is five. Key 0 has none.
    uint8_t key, previous, clef;
    bool cancel;
    std::vector<Accidental> expected;
};

TEST_F(ClefKey, KeyChangesDrawTheTablesAccidentalsAStepApart)
{
    // Between flats and sharps, cancelling puts naturals for the whole old key first, then a gap
    // and the new key. Within one kind the kept accidentals come first and naturals replace the
    // dropped ones without a gap: from 12 to 9, sharps at 10 and 7, then naturals at 11, 8 and 5.
    // A change to key 0 draws naturals even with cancelling off.
    const std::vector<KeyCase> cases = {
        {"three sharps to one flat, cancelling", 1, 10, 0, true,
         {{kNatural, 10, false}, {kNatural, 7, false}, {kNatural, 11, false}, {kFlat, 6, true}}},
        {"three sharps to one flat, not cancelling", 1, 10, 0, false, {{kFlat, 6, false}}},
        {"four flats to two, cancelling", 2, 4, 0, true,
         {{kFlat, 6, false}, {kFlat, 9, false}, {kNatural, 5, false}, {kNatural, 8, false}}},
        {"four flats to two, not cancelling", 2, 4, 0, false, {{kFlat, 6, false}, {kFlat, 9, false}}},
        {"seven flats in the treble clef", 7, 7, 0, false,
         {{kFlat, 6}, {kFlat, 9}, {kFlat, 5}, {kFlat, 8}, {kFlat, 4}, {kFlat, 7}, {kFlat, 3}}},
        {"three flats to none", 0, 3, 0, false, {{kNatural, 6}, {kNatural, 9}, {kNatural, 5}}},
        {"two flats to two sharps, cancelling", 9, 2, 0, true,
         {{kNatural, 6}, {kNatural, 9}, {kSharp, 10, true}, {kSharp, 7}}},
        {"five sharps to two, cancelling", 9, 12, 0, true,
         {{kSharp, 10}, {kSharp, 7}, {kNatural, 11}, {kNatural, 8}, {kNatural, 5}}},
        {"one sharp in the bass clef", 8, 8, 1, false, {{kSharp, 8}}},
        {"one flat in the alto clef", 1, 1, 2, false, {{kFlat, 5}}},
        {"one sharp in the tenor clef", 8, 8, 3, false, {{kSharp, 4}}},
        {"one sharp in the octave-down bass clef", 8, 8, 6, false, {{kSharp, 8}}},
        {"a key past the table", 15, 0, 0, false, {}},
        {"a previous key past the table", 1, 200, 0, true, {}},
        {"a clef past the table", 1, 1, 9, false, {}},
    };
    const int step = ScaleX(entry_.lineSpace);
    const int16_t x = 100;
    for (const KeyCase& c : cases) {
        // The document outlasts a case, so the flag is cleared as well as set; otherwise one
        // cancelling case would turn it on for those that follow.
        if (c.cancel)
            CurrentDocument->header.flags |= 0x10;
        else
            CurrentDocument->header.flags &= ~0x10;
        const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawKeySignature(dc, x, c.key, c.previous, c.clef); });
        // The loop below indexes the expected list by glyph number, so a different count must stop
        // the test here.
        ASSERT_EQ(glyphs.size(), c.expected.size()) << c.name;
        // In the first case the naturals stand at x, x + step and x + 2 * step, and the flat at x
        // + 3 * step + step / 2.
        int expectedX = ScaleX(x);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            if (c.expected[i].gapBefore)
                expectedX += step / 2;
            EXPECT_EQ(glyphs[i].code, c.expected[i].glyph) << c.name << " #" << i;
            EXPECT_EQ(glyphs[i].y, StaffPositionY(c.expected[i].position)) << c.name << " #" << i;
            EXPECT_EQ(glyphs[i].x, expectedX) << c.name << " #" << i;
            expectedX += step;
        }
    }
}

TEST_F(ClefKey, KeySignaturesAreDrawnOnNotationRowsOnly)
{
    // The row is set again after the change so that the drawing state follows it. Key 3 with
    // previous key 3 would give three flats on a notation row.
    entry_.kind = kStaffTablature;
    SetRowDrawRow(&entry_);
    EXPECT_TRUE(Record([&](HDC dc) { DrawKeySignature(dc, 100, 3, 3, 0); }).empty());
}

struct ClefCase {
    uint8_t code;
    // The clef's own glyph, drawn first; an octave mark is a second glyph.
    uint8_t glyph;
    int position;        // full size
    bool screenLift;     // one unit higher on screen
};

TEST_F(ClefKey, FullSizeClefsStandAtTheirTablePositions)
{
    // Codes 2 and 3 share a glyph and differ only in position; 4 and 5 reuse the glyph of 0, and 6
    // that of 1.
    const ClefCase cases[] = {
        {0, 0x26, 2, true}, {1, 0x3F, 2, true}, {2, 0x42, 2, false}, {3, 0x42, 4, false},
        {4, 0x26, 2, true}, {5, 0x26, 2, true}, {6, 0x3F, 2, true},  {7, 0x2F, 4, true},
    };
    for (int printing = 0; printing < 2; ++printing) {
        PrintingFlag = static_cast<uint8_t>(printing);
        for (const ClefCase& c : cases) {
            const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawClef(dc, 50, c.code, 0); });
            ASSERT_FALSE(glyphs.empty()) << "clef " << int(c.code);
            EXPECT_EQ(glyphs[0].code, c.glyph) << "clef " << int(c.code);
            EXPECT_EQ(glyphs[0].x, ScaleX(50));
            // Device y grows downwards, so the lift is subtracted: clef 0 stands at
            // StaffPositionY(2) - 1 on screen and at StaffPositionY(2) in print.
            const int lift = !printing && c.screenLift ? 1 : 0;
            EXPECT_EQ(glyphs[0].y, StaffPositionY(c.position) - lift) << "clef " << int(c.code) << " printing " << printing;
            EXPECT_EQ(glyphs.size(), c.code >= 4 && c.code <= 6 ? 2u : 1u) << "octave mark of clef " << int(c.code);
        }
    }
    // The flag is global, so it goes back to screen drawing.
    PrintingFlag = 0;
}

TEST_F(ClefKey, OctaveMarksStandAboveOrBelowTheClef)
{
    struct Mark {
        uint8_t code;
        int position;
        // The mark starts this fraction of the clef's width to the right of the clef.
        int divisor;
    };
    const Mark marks[] = {{4, 13, 3}, {5, -3, 2}, {6, 1, 4}};
    for (const Mark& m : marks) {
        int width = 0;
        const std::vector<Glyph> glyphs = Record([&](HDC dc) {
            // The width is measured inside the callback because the music font is selected only
            // there.
            width = GetGlyphWidth(dc, m.code == 6 ? 0x3F : 0x26);
            DrawClef(dc, 50, m.code, 0);
        });
        ASSERT_EQ(glyphs.size(), 2u);
        EXPECT_EQ(glyphs[1].code, 0xA5);
        EXPECT_EQ(glyphs[1].x, ScaleX(50) + width / m.divisor) << "clef " << int(m.code);
        // Adds a rounding term that follows the sign. Positions 13, -3 and 1 give 39, -9 and 3, so
        // y is 161, 209 and 197 before scaling.
        const int r = m.position > 0 ? 4 : -3;
        EXPECT_EQ(glyphs[1].y, ScaleY(static_cast<int16_t>(200 - (m.position * 6 * 4 + r) / 8))) << "clef " << int(m.code);
    }
}

TEST_F(ClefKey, ClefChangesAreDrawnAtThreeQuartersWithTheirCorrection)
{
    const struct {
        uint8_t code;
        int reducedPosition;
        int step;
    } cases[] = {{0, 4, 1}, {1, 8, 3}, {2, 6, 2}, {3, 8, 2}, {7, 6, 1}};
    for (const auto& c : cases) {
        const std::vector<Glyph> glyphs = Record([&](HDC dc) { DrawClef(dc, 50, c.code, 1); });
        ASSERT_EQ(glyphs.size(), 1u);
        // Read after Record, which sets the metrics for the row.
        const int F = StaffSizeMetrics.fontSize;
        // The correction moves the clef down by step * 3/16 of the font size, rounded to nearest.
        // At font size 24, step 1 gives 80 / 16 = 5 and step 3 gives 224 / 16 = 14.
        EXPECT_EQ(glyphs[0].y, StaffPositionY(c.reducedPosition) + (c.step * F * 3 + 8) / 16) << "clef " << int(c.code);
    }
}

TEST_F(ClefKey, ClefCodesPastTheTableDrawNothing)
{
    for (uint8_t code : {uint8_t(9), uint8_t(15), uint8_t(255)})
        EXPECT_TRUE(Record([&](HDC dc) { DrawClef(dc, 50, code, 0); }).empty()) << int(code);
}

TEST_F(ClefKey, StaffSizeMetricsReadTheLowTwoBitsOfTheSizeCode)
{
    MetafileRecorder rec;
    // Codes above 3 wrap: 6 acts as 2 and 255 as 3. The zoom scales the font size, so code 3 gives
    // 36 at 100 % and 72 at 200 %.
    const struct {
        uint16_t code;
        int zoom;
        int fontSize;
    } cases[] = {{0, 100, 16}, {2, 100, 24}, {3, 200, 72}, {6, 100, 24}, {255, 100, 36}};
    for (const auto& c : cases) {
        SetZoomPercent(c.zoom);
        SetStaffSizeMetrics(c.code, rec.dc());
        EXPECT_EQ(StaffSizeMetrics.code, c.code & 3);
        EXPECT_EQ(StaffSizeMetrics.fontSize, c.fontSize) << "code " << c.code;
        // Integer division drops the fraction: 16 gives 11 and 24 gives 16.
        EXPECT_EQ(StaffSizeMetrics.cueSize, c.fontSize * 7 / 10);
    }
    SetZoomPercent(100);
}

} // namespace

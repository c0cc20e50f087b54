// Graphic objects in their frames (metafile records), curves split across
// systems and pages, objects reaching into a page from earlier measures, and
// the drag images of the drag loops.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "DibCanvas.h"
#include "NoteDrawingFixture.h"
#include "../files/ScoreGenerator.h"
#include "model/LabelTexts.h"

namespace {

// Builds a raw object record that is zero except for kind, voice, length, code, line style and
// flips, plus the few extra fields that tempo, MIDI and code 38 objects need. The vector comes
// back by value, so a test may change its bytes before it hands them to DrawObject.
std::vector<uint8_t> ObjectRecord(uint8_t code, uint8_t flips = 0, uint8_t lineStyle = 1)
{
    // The length is settled before the vector is made, because the fields below are written by
    // offset into a buffer of exactly this size. Codes not named here keep the plain graphic
    // mark's length.
    uint8_t length = kGraphicMarkLength;
    if (code == kMarkMetronome)
        length = kMetronomeMarkLength;
    else if (code == kMarkMidiEvent)
        length = kMidiMarkLength;
    else if (code == 37)
        length = 94;
    else if (code == 38)
        length = 54;
    std::vector<uint8_t> mark(length, 0);
    SetEventKindAndVoice(mark.data(), KindMark, 0);
    // Byte 3 carries the record's own length, so it has to agree with the size of the vector.
    mark[3] = length;
    mark[5] = code;
    mark[24] = lineStyle;
    mark[26] = flips;
    if (code == kMarkMetronome) {
        mark[28] = 2;
        SetEvI16(mark.data(), 30, 96);
        SetEvU16(mark.data(), 32, kTestTimes);
        SetEvU16(mark.data(), 34, 12);
    } else if (code == kMarkMidiEvent) {
        mark[27] = 0xB0;
        mark[28] = 7;
        mark[29] = 100;
        SetEvU16(mark.data(), 30, kTestTahoma);
        SetEvU16(mark.data(), 32, 9);
    } else if (code == 38) {
        // Four UTF-16 units go to offsets 30, 32, 34 and 36. The last ends at byte 37 of 54, so
        // the zero fill after it terminates the text.
        const wchar_t text[] = L"BIII";
        for (int i = 0; i < 4; ++i)
            SetEvU16(mark.data(), 30 + 2 * i, text[i]);
    }
    return mark;
}

// Every point the drawing wrote (lines, polygons, curves, text origins, arc
// ends and boxes), from the marker on.
std::vector<POINT> DrawnPoints(const MetafileRecorder& rec)
{
    // Gathers coordinates for the frame check. Whatever lands in this list is held to the frame,
    // so records that only set state must stay out of it.
    std::vector<POINT> out;
    for (const EmfRecord& r : rec.records()) {
        // Records up to and including the marker belong to the setup of the device context, not to
        // the object.
        if (r.index <= rec.MarkIndex())
            continue;
        // These types create, select or delete GDI objects or change the state of the context;
        // they put nothing on the page.
        switch (r.type) {
        case EMR_SELECTOBJECT: case EMR_CREATEPEN: case EMR_EXTCREATEPEN: case EMR_CREATEBRUSHINDIRECT:
        case EMR_DELETEOBJECT: case EMR_EXTCREATEFONTINDIRECTW: case EMR_SAVEDC: case EMR_RESTOREDC:
        case EMR_SETTEXTCOLOR: case EMR_SETBKCOLOR: case EMR_SETBKMODE: case EMR_GDICOMMENT:
            continue;
        default:
            break;
        }
        // A primitive that puts the current position back moves to where it was (the origin here).
        if (r.type == EMR_MOVETOEX && r.points.size() == 1 && r.points[0].x == 0 && r.points[0].y == 0)
            continue;
        for (const POINT& p : r.points)
            out.push_back(p);
        // A box counts as soon as it extends in one direction, so a flat one is kept and only a
        // box of no size is dropped. Its two opposite corners are enough to bound it.
        if (r.box.right != r.box.left || r.box.bottom != r.box.top) {
            out.push_back({r.box.left, r.box.top});
            out.push_back({r.box.right, r.box.bottom});
        }
    }
    return out;
}

// The same curve can be recorded in a 16-bit or a 32-bit form, and as a Bezier with its own start
// or one going on from the current position. All four are added up, so the count does not depend
// on the form chosen.
int CountBeziers(const MetafileRecorder& rec)
{
    return rec.Count(EMR_POLYBEZIER16) + rec.Count(EMR_POLYBEZIER) + rec.Count(EMR_POLYBEZIERTO16) +
           rec.Count(EMR_POLYBEZIERTO);
}

} // namespace

// Fixture for drawing one object into a metafile. It starts each test from a wide clip, no
// preference flags and an active event flag; tests that need handles, a narrow clip or printing
// change these globals themselves.
class ObjectDrawing : public NoteDrawing {
protected:
    void SetUp() override
    {
        // The base runs first so that the values assigned after it are the ones a test starts
        // with.
        NoteDrawing::SetUp();
        PageClipRect = RECT{0, 0, 2000, 2000};
        PreferenceFlags = 0;
        EventActiveFlag = 1;
    }
    void TearDown() override
    {
        // Some tests leave the handle preference on, so it is cleared before the base takes the
        // fixture down.
        PreferenceFlags = 0;
        NoteDrawing::TearDown();
    }

    // Draws an object in the frame (100, 100)-(200, 140) points, or a frame given.
    std::vector<Glyph> DrawObject(std::vector<uint8_t>& object, MetafileRecorder& rec, RECT frame = {100, 100, 200, 140},
                                  int drag = 0)
    {
        // The frame is a by-value parameter, so the drawing gets the address of a private copy and
        // cannot change the caller's rectangle. A nonzero drag value draws the object even outside
        // the clip.
        return Record([&](HDC dc) { DrawGraphicObject(object.data(), dc, &frame, drag); }, &rec);
    }
};

// Runs each code through one default record and compares all its points with the frame. A code
// that starts or stops drawing by itself has to be moved out of or into the list of silent codes.
TEST_F(ObjectDrawing, EveryObjectCodeDrawsInsideItsFrame)
{
    // Codes that draw nothing by themselves: 32 and 51, and the curves their own drawer takes.
    const std::vector<int> nothing = {32, 33, 35, 41, 43, 48, 51};
    for (int code = 25; code <= 55; ++code) {
        // Text blocks get no frame check here; the zoom test below goes through its codes without
        // this exception.
        if (code == kMarkTextBlock)
            continue;
        SCOPED_TRACE(code);
        std::vector<uint8_t> object = ObjectRecord(static_cast<uint8_t>(code));
        MetafileRecorder rec;
        const std::vector<Glyph> written = DrawObject(object, rec);
        const std::vector<POINT> points = DrawnPoints(rec);
        if (std::find(nothing.begin(), nothing.end(), code) != nothing.end()) {
            EXPECT_TRUE(points.empty()) << rec.Dump();
            continue;
        }
        // A rounded rectangle is accepted by its record count, so it passes even if the recorder
        // yields no points for it.
        EXPECT_TRUE(!points.empty() || rec.Count(EMR_ROUNDRECT) == 1) << rec.Dump();
        // Arrowheads, arcs' boxes, glyph widths and text reach a little past the frame.
        const int margin = code == 40 ? 110 : 40;
        const int right = code == kMarkMidiEvent ? 400 : margin;   // its text runs on to the right
        // At the fixture's scale one unit is one pixel, so a margin of 40 allows x from 60 to 240
        // and y from 60 to 180. Code 40 with its 110 may use x from -10 to 310, and the MIDI
        // object may reach x 600.
        for (const POINT& p : points) {
            EXPECT_GE(p.x, ScaleX(100) - margin);
            EXPECT_LE(p.x, ScaleX(200) + right);
            EXPECT_GE(p.y, ScaleY(100) - margin);
            EXPECT_LE(p.y, ScaleY(140) + margin);
        }
        // Fonts stay in the font cache; pens and brushes made are deleted.
        if (written.empty()) {
            // Only objects that wrote no glyph are checked, since a font kept in the cache would
            // count as created and not deleted.
            EXPECT_EQ(rec.CreatedNotDeleted(rec.MarkIndex()), 0) << "pens made are deleted";
        }
    }
}

// There is no expectation on the output: the test passes when every call returns. It guards the
// loops that step along a line, where a step that scales down to nothing would never reach the
// end.
TEST_F(ObjectDrawing, EveryObjectCodeEndsAtTheSmallestZoomAtAQuarterAndAtPrinterResolution)
{
    // With 18 as a quarter, full size is 72. A step of 6 units is then 1.5 pixels at 18 and less
    // than a tenth of a pixel at 1.
    for (int factor : {1, 18, 300}) {
        SetScaleFactor(factor);
        PrintingFlag = factor == 300 ? 1 : 0;
        HDC any = CreateCompatibleDC(nullptr);
        // The staff metrics are made again after each change of scale, with a device context that
        // lives only for this call.
        SetStaffSizeMetrics(entry_.size, any);
        DeleteDC(any);
        for (int code = 25; code <= 55; ++code) {
            SCOPED_TRACE(testing::Message() << "factor " << factor << " code " << code);
            std::vector<uint8_t> object = ObjectRecord(static_cast<uint8_t>(code));
            // The canvas has to hold the frame at the largest factor: its right edge of 700 units
            // comes to about 2917 pixels at 300.
            MetafileRecorder rec(4000, 4000);
            RECT frame = {10, 100, 700, 140};
            Record([&](HDC dc) { DrawGraphicObject(object.data(), dc, &frame, 0); }, &rec);
        }
    }
}

TEST_F(ObjectDrawing, AnObjectWhollyOutsideTheClipIsNotDrawnOnScreenButIsWhilePrintingOrDragged)
{
    // The clip ends at 90 and the frame starts at 100, so the object lies wholly outside in both
    // directions.
    PageClipRect = RECT{0, 0, 90, 90};
    std::vector<uint8_t> box = ObjectRecord(25);
    MetafileRecorder screen;
    DrawObject(box, screen);
    EXPECT_EQ(screen.Count(EMR_RECTANGLE), 0);
    MetafileRecorder dragged;
    DrawObject(box, dragged, {100, 100, 200, 140}, 1);
    EXPECT_EQ(dragged.Count(EMR_RECTANGLE), 1);
    PrintingFlag = 1;
    MetafileRecorder printed;
    DrawObject(box, printed);
    EXPECT_EQ(printed.Count(EMR_RECTANGLE), 1);
    // Printing is switched off again so that the last case is decided by the clip alone.
    PrintingFlag = 0;
    PageClipRect = RECT{0, 0, 150, 120};   // partly inside: drawn
    MetafileRecorder partly;
    DrawObject(box, partly);
    EXPECT_EQ(partly.Count(EMR_RECTANGLE), 1);
}

TEST_F(ObjectDrawing, AFlippedLineRunsFromItsRightEndAndItsHandlesSitOnItsEnds)
{
    // Bit 0x01 of the preferences turns the handles on; the fixture starts with it off.
    PreferenceFlags = 0x01;
    // Flip bit 0x01 mirrors the line from left to right: instead of (100, 100) to (200, 140) it
    // runs from (200, 100) to (100, 140).
    std::vector<uint8_t> line = ObjectRecord(28, 0x01);
    MetafileRecorder rec;
    DrawObject(line, rec);
    std::vector<const EmfRecord*> moves, lines;
    for (const EmfRecord* r : rec.Of(EMR_MOVETOEX))
        if (r->index > rec.MarkIndex())
            moves.push_back(r);
    for (const EmfRecord* r : rec.Of(EMR_LINETO))
        if (r->index > rec.MarkIndex())
            lines.push_back(r);
    ASSERT_EQ(moves.size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(moves[0]->points[0].x, 200);
    EXPECT_EQ(moves[0]->points[0].y, 100);
    EXPECT_EQ(lines[0]->points[0].x, 100);
    EXPECT_EQ(lines[0]->points[0].y, 140);
    std::vector<POINT> handles;
    // Each handle is one alpha-blended image, so the centre of its box gives the point it marks.
    // The checks allow two pixels for rounding and expect the handles in the line's drawing order,
    // start first.
    for (const EmfRecord* r : rec.Of(EMR_ALPHABLEND))
        handles.push_back({(r->box.left + r->box.right) / 2, (r->box.top + r->box.bottom) / 2});
    ASSERT_EQ(handles.size(), 2u) << "two handles: the line's ends";
    EXPECT_NEAR(handles[0].x, 200, 2);
    EXPECT_NEAR(handles[0].y, 100, 2);
    EXPECT_NEAR(handles[1].x, 100, 2);
    EXPECT_NEAR(handles[1].y, 140, 2);

    // A box has four corner handles; none without the preference or while printing.
    std::vector<uint8_t> box = ObjectRecord(25);
    MetafileRecorder corners;
    DrawObject(box, corners);
    EXPECT_EQ(corners.Count(EMR_ALPHABLEND), 4);
    // The preference stays on here, so the missing handles are due to printing alone.
    PrintingFlag = 1;
    MetafileRecorder printed;
    DrawObject(box, printed);
    EXPECT_EQ(printed.Count(EMR_ALPHABLEND), 0);
    PrintingFlag = 0;
}

TEST_F(ObjectDrawing, AFlippedHairpinOpensLeftAndWhileDraggedItsLinesArePlainWithoutHandles)
{
    // Handles are switched on deliberately: finding none below then shows that dragging suppresses
    // them, not the preference.
    PreferenceFlags = 0x01;
    DragFeedbackFlag = 1;
    struct Case {
        uint8_t flips;
        int opening, apex;
    } cases[] = {{0, 200, 100}, {0x01, 100, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.flips));
        std::vector<uint8_t> hairpin = ObjectRecord(29, c.flips);
        MetafileRecorder rec;
        DrawObject(hairpin, rec, {100, 100, 200, 140}, 1);
        std::vector<POINT> path;
        for (const EmfRecord& r : rec.records())
            if (r.index > rec.MarkIndex() && (r.type == EMR_MOVETOEX || r.type == EMR_LINETO))
                path.push_back(r.points[0]);
        // One move and two lines: from one open end to the apex and back to the other open end.
        // The apex lies at half the frame's height, (100 + 140) / 2 = 120.
        ASSERT_EQ(path.size(), 3u);
        EXPECT_EQ(path[0].x, c.opening);
        EXPECT_EQ(path[1].x, c.apex);
        EXPECT_EQ(path[1].y, 120);
        EXPECT_EQ(path[2].x, c.opening);
        EXPECT_EQ(rec.Count(EMR_ALPHABLEND), 0);
    }
}

TEST_F(ObjectDrawing, ParenthesesNeedFiveUnitsAndShortTrillsDrawOnlyTheirGlyph)
{
    std::vector<uint8_t> parentheses = ObjectRecord(49);
    MetafileRecorder low;
    // The frame is 104 - 100 = 4 units high, one short of the minimum, so no glyph is written.
    EXPECT_TRUE(DrawObject(parentheses, low, {100, 100, 200, 104}).empty());
    MetafileRecorder tall;
    const std::vector<Glyph> both = DrawObject(parentheses, tall, {100, 100, 200, 130});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].code, L'(');
    EXPECT_EQ(both[1].code, L')');
    EXPECT_EQ(both[0].x, 100);
    // The font is as high as the frame, 130 - 100 = 30, and the glyphs stand a sixth of that above
    // its bottom, at 130 - 5 = 125.
    EXPECT_EQ(both[0].fontHeight, 30);
    EXPECT_EQ(both[0].y, 130 - 30 / 6);

    for (uint8_t code : {53, 55, 45}) {
        SCOPED_TRACE(int(code));
        std::vector<uint8_t> trill = ObjectRecord(code);
        MetafileRecorder rec;
        // A frame 3 units wide leaves no room for waves after the glyph. The 200-unit frame
        // further down does; its waves may be glyphs or arcs depending on the code, so either is
        // accepted.
        const std::vector<Glyph> glyphs = DrawObject(trill, rec, {100, 100, 103, 100});
        ASSERT_EQ(glyphs.size(), 1u) << "the trill glyph alone";
        EXPECT_EQ(glyphs[0].code, 0x60);
        EXPECT_EQ(rec.Count(EMR_ARC), 0);
        MetafileRecorder longer;
        const std::vector<Glyph> wavy = DrawObject(trill, longer, {100, 100, 300, 100});
        EXPECT_TRUE(wavy.size() > 1 || longer.Count(EMR_ARC) > 0) << "waves follow the glyph";
    }
}

// Also covers termination: at the small factors a wave is narrower than a pixel, and the drawing
// still has to come to its end.
TEST_F(ObjectDrawing, ArcWavesEndAtEveryZoomAndStayInsideTheirLine)
{
    for (int factor : {1, 2, 18, 72}) {
        SCOPED_TRACE(factor);
        SetScaleFactor(factor);
        std::vector<uint8_t> wavy = ObjectRecord(46);
        MetafileRecorder rec;
        DrawObject(wavy, rec, {0, 100, 400, 100});
        const int r = ScaleX(400);
        for (const EmfRecord* arc : rec.Of(EMR_ARC))
            EXPECT_LE(arc->box.right, r);
        // Arcs are demanded only where 6 units scale to more than one pixel. At factors 1 and 2
        // they do not, so there only the right bound is checked; at 72 they are six pixels.
        if (ScaleX(6) > 1) {
            EXPECT_GT(rec.Count(EMR_ARC), 0);
        }
    }
}

TEST_F(ObjectDrawing, TempoAndMidiObjectsWriteTheirTexts)
{
    std::vector<uint8_t> tempo = ObjectRecord(kMarkMetronome);
    MetafileRecorder tempoRec;
    const std::vector<Glyph> tempoGlyphs = DrawObject(tempo, tempoRec);
    ASSERT_FALSE(tempoGlyphs.empty());
    EXPECT_EQ(tempoGlyphs[0].code, 0x71);
    EXPECT_EQ(tempoGlyphs[0].x, 100) << "the mark stands at the frame's bottom left";

    std::vector<uint8_t> midi = ObjectRecord(kMarkMidiEvent);
    MetafileRecorder shown;
    EXPECT_FALSE(DrawObject(midi, shown).empty());
    // The same record is drawn a second time with only the score's flag changed, so the empty
    // result comes from the flag.
    CurrentDocument->header.flags |= kScoreMidiObjectsHidden;
    MetafileRecorder hidden;
    EXPECT_TRUE(DrawObject(midi, hidden).empty());
    // The complement is an int after promotion, hence the cast back to a byte; only this one bit
    // is cleared and the other header flags stay.
    CurrentDocument->header.flags &= static_cast<uint8_t>(~kScoreMidiObjectsHidden);
}

// ---------------------------------------------------------------------------
// Curves across systems and objects from earlier measures, on generated pages

class ObjectPages : public ObjectDrawing {
protected:
    // A score of one staff without ties or slurs of its own.
    void Generate(int measures, int perSystem, int systemsPerPage)
    {
        LaidOutScoreShape shape;
        shape.staves = 1;
        shape.measures = measures;
        shape.measuresPerSystem = perSystem;
        shape.systemsPerPage = systemsPerPage;
        // PiecesOnPage counts all Beziers on a page, so generated ties and slurs would be mistaken
        // for pieces of the curve under test.
        shape.ties = shape.slurs = false;
        ASSERT_TRUE(GenerateLaidOutScore(shape));
    }
    // Puts a curve with code 33 into staff 0 of a measure. An ASSERT in here leaves only this
    // helper, which must therefore return void; the calling test runs on.
    static void AddCurve(int measure, uint16_t span)
    {
        uint8_t* mark = OpenEventSpace(static_cast<int16_t>(measure), 0, kGraphicMarkLength);
        ASSERT_TRUE(mark);
        std::vector<uint8_t> record = LineMarkRecord(33);
        SetEvI16(record.data(), kLineMarkStartX, 10);
        SetEvI16(record.data(), kLineMarkStartHeight, 12);
        SetEvI16(record.data(), kLineMarkControlX, 20);
        SetEvI16(record.data(), kLineMarkControlHeight, 14);
        // The end and control measures are counted from the start measure: AddCurve(4, 12) ends in
        // measure 16.
        SetEvU16(record.data(), kLineMarkEndMeasure, span);
        SetEvU16(record.data(), kLineMarkControlMeasure, span);
        SetEvI16(record.data(), kLineMarkEndX, 20);
        SetEvI16(record.data(), kLineMarkEndHeight, 12);
        // Copies the whole prepared record over the opened space, so that record may not be longer
        // than the kGraphicMarkLength bytes asked for above.
        memcpy(mark, record.data(), record.size());
    }
    // The curve pieces drawn on a page: one plain Bezier each while the drag
    // feedback flag is set.
    int PiecesOnPage(uint16_t page)
    {
        // The staves of the page must be placed before DrawPage is called, and the drag feedback
        // flag must be set before it too, or a piece would not be one plain Bezier and the count
        // would not equal the number of pieces.
        PositionPageStaves(page);
        DragFeedbackFlag = 1;
        MetafileRecorder rec(2000, 2000);
        SetTextAlign(rec.dc(), TA_BASELINE);
        SetBkMode(rec.dc(), TRANSPARENT);
        const RECT area = {0, 0, 2000, 2000};
        if (CurrentView) {
            CurrentView->secondRect[0] = 0;
            CurrentView->secondRect[1] = 0;
            CurrentView->secondRect[2] = 2000;
            CurrentView->secondRect[3] = 2000;
        }
        rec.Mark();
        DrawPage(&area, rec.dc(), page, 0);
        rec.Finish();
        // Cleared at once so that later drawing in the same test is not done in the drag style.
        DragFeedbackFlag = 0;
        return CountBeziers(rec);
    }
};

TEST_F(ObjectPages, ASlurOverThreeSystemsIsDrawnInThreePiecesAndTheRestOnTheNextPage)
{
    // 24 measures at 4 to a system make 6 systems, 3 to a page: measures 0 to 11 are on the first
    // page and 12 to 23 on the second.
    Generate(24, 4, 3);
    ASSERT_GE(CurrentDocument->header.pageCount, 2);
    ASSERT_EQ(SystemOfMeasure(12)->page, 1) << "three systems of four measures on a page";
    AddCurve(0, 9);   // systems 0 to 2 of the first page
    EXPECT_EQ(PiecesOnPage(0), 3) << "start piece, one middle piece, end piece";
    EXPECT_EQ(PiecesOnPage(1), 0);

    // A new document takes the place of the old one, so the first curve is not counted along with
    // the second.
    CloseAllDocuments();
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    Generate(24, 4, 3);
    // Measure 4 is in system 1 and measure 16 in system 4. The pieces in systems 1 and 2 fall on
    // page 0, those in systems 3 and 4 on page 1.
    AddCurve(4, 12);   // from the first page's second system to the next page's second system
    EXPECT_EQ(PiecesOnPage(0), 2) << "start piece and the last system's middle piece";
    EXPECT_EQ(PiecesOnPage(1), 2) << "the first system's middle piece and the end piece";
}

TEST_F(ObjectPages, AnObjectStartingTwentyNineMeasuresBeforeThePageIsDrawnThirtyIsNot)
{
    struct Case {
        int start;
        int pieces;
    } cases[] = {{1, 1}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        CloseAllDocuments();
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        // With 10 measures to a system and 3 systems to a page, measure 30 is the first on page 1.
        // A start in measure 1 is 29 measures before it, a start in measure 0 is 30.
        Generate(40, 10, 3);
        ASSERT_EQ(SystemOfMeasure(30)->page, 1);
        ASSERT_EQ(SystemOfMeasure(29)->page, 0);
        // Both curves end in measure 31 on the second page, so the start measure is the only
        // difference between the cases.
        AddCurve(c.start, static_cast<uint16_t>(31 - c.start));
        EXPECT_EQ(PiecesOnPage(1), c.pieces);
    }
}

// ---------------------------------------------------------------------------
// Drag images

namespace {

SIZE BitmapSize(HBITMAP bitmap)
{
    // Zeroed first, so a handle that GetObjectW cannot read gives a size of 0 by 0, not stray
    // values.
    BITMAP info = {};
    GetObjectW(bitmap, sizeof info, &info);
    return SIZE{info.bmWidth, info.bmHeight};
}

// Pixels of a bitmap: how many are of the colour.
int CountPixels(HBITMAP bitmap, COLORREF color)
{
    const SIZE size = BitmapSize(bitmap);
    HDC dc = CreateCompatibleDC(nullptr);
    // A bitmap can be selected into only one device context at a time, so the one passed in must
    // not be selected elsewhere.
    HGDIOBJ old = SelectObject(dc, bitmap);
    int count = 0;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            if ((GetPixel(dc, x, y) & 0xFFFFFF) == color)
                ++count;
    // The bitmap is taken out of the context again, because the callers delete it and GDI does not
    // delete a bitmap that is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    return count;
}

} // namespace

TEST_F(ObjectDrawing, DragImagesHaveTheSizeOfTheirKindAndModesGiveImageMaskAndBackground)
{
    DibCanvas screen(400, 300);
    ASSERT_TRUE(screen.ok());
    // The patch reaches from (50, 60) to (250, 200). A 96 by 48 image taken at (50, 60) ends at
    // (146, 108), wholly inside it, so a copy of the screen there must be green throughout.
    RECT patch = {50, 60, 250, 200};
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    FillRect(screen.dc(), &patch, green);
    DeleteObject(green);
    // Text, background and patch each have a colour of their own, so counting pixels tells what an
    // image was drawn with.
    SetTextColor(screen.dc(), RGB(0, 0, 200));
    SetBkColor(screen.dc(), RGB(200, 200, 200));
    SetStaffSizeMetrics(entry_.size, screen.dc());
    SelectMusicFont(screen.dc(), F());

    std::vector<uint8_t> box = ObjectRecord(25);
    std::vector<uint8_t> mark(kMarkLength, 0);
    SetEventKindAndVoice(mark.data(), KindMark, 0);
    mark[3] = kMarkLength;
    mark[5] = 5;   // f
    std::vector<uint8_t> chord(kChordSymbolLength, 0);
    SetEventKindAndVoice(chord.data(), KindChordSymbol, 0);
    chord[3] = kChordSymbolLength;
    chord[12] = 0x04;
    const wchar_t* text = L"Allegro";
    uint8_t phrase = 6;   // "Fine"

    // A text image is written in the font selected last: Times New Roman here.
    HDC probe = CreateCompatibleDC(nullptr);
    HGDIOBJ oldProbe = SelectScoreFont(kTestTimes, probe, 20, 0);
    SIZE textExtent = {};
    GetTextExtentPoint32W(probe, text, 7, &textExtent);
    SelectObject(probe, oldProbe);
    CurrentSettings->chordStyle.font = kTestTimes;   // the chord font is a text face
    const TextStyleRecord& chordStyle = CurrentSettings->chordStyle;
    HGDIOBJ oldChord = SelectScoreFont(static_cast<int16_t>(chordStyle.font), probe, ScaleY(chordStyle.size), chordStyle.style);
    wchar_t chordName[64];
    // The expected size comes from the same name formatter and chord style settings, so it follows
    // them instead of being a fixed number.
    FormatChordName(chord.data(), chordName, 64);
    SIZE chordExtent = {};
    GetTextExtentPoint32W(probe, chordName, static_cast<int>(wcslen(chordName)), &chordExtent);
    SelectObject(probe, oldChord);
    DeleteDC(probe);
    // Measuring selected other score fonts, so the music font is selected anew before images are
    // made.
    SelectMusicFont(screen.dc(), F());

    // Only the first two kinds take their size from w and h, plus 24 in each direction: 100 by 40
    // gives 124 by 64. The others are passed 0 and find their own size.
    struct Case {
        const char* name;
        int kind;
        const void* object;
        int w, h;
        SIZE expected;
    } cases[] = {
        {"graphic object: its frame and the handles' room", kImageGraphicObject, box.data(), 100, 40, {124, 64}},
        {"MIDI object likewise", kImageMidiObject, box.data(), 60, 20, {84, 44}},
        {"text: its extent", kImageText, text, 0, 0, textExtent},
        {"symbol mark: 96 by 48", kImageSymbolMark, mark.data(), 0, 0, {96, 48}},
        {"chord symbol: its name's extent", kImageChordSymbol, chord.data(), 0, 0, chordExtent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectMusicFont(screen.dc(), F());
        // Selecting the music font just above made it the last one selected. Selecting the text
        // font in a throwaway context makes that the last again, which is the font the text image
        // is written in.
        if (c.kind == kImageText) {
            HDC any = CreateCompatibleDC(nullptr);
            HGDIOBJ before = SelectScoreFont(kTestTimes, any, 20, 0);
            SelectObject(any, before);
            DeleteDC(any);
        }
        HBITMAP image = DrawObjectImage(screen.dc(), c.kind, c.w, c.h, 0, 0, 0, c.object);
        ASSERT_TRUE(image);
        const SIZE size = BitmapSize(image);
        EXPECT_EQ(size.cx, c.expected.cx);
        EXPECT_EQ(size.cy, c.expected.cy);
        const int black = CountPixels(image, RGB(0, 0, 0));
        EXPECT_GT(black, 0) << "on black";
        EXPECT_LT(black, size.cx * size.cy) << "the object drawn";
        // Text and chord images are held only to the check that they are not all black; their
        // pixels need not match the text colour exactly.
        if (c.kind != kImageChordSymbol && c.kind != kImageText) {
            EXPECT_GT(CountPixels(image, RGB(0, 0, 200)), 0) << "the object in the text colour";
        }
        DeleteObject(image);
    }

    // Mode 1: black on white, nothing else.
    HBITMAP mask = DrawObjectImage(screen.dc(), kImageSymbolMark, 0, 0, 0, 0, 1, mark.data());
    ASSERT_TRUE(mask);
    // The image has 96 * 48 = 4608 pixels. More than 2304 must be white, and black and white
    // together must make up at least 4147, nine tenths, which leaves room for blended edges.
    const int black = CountPixels(mask, RGB(0, 0, 0)), white = CountPixels(mask, RGB(255, 255, 255));
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 96 * 48 / 2) << "the rest of the mask is white";
    EXPECT_GE(black + white, 96 * 48 * 9 / 10) << "black on white (a glyph's edges may blend)";
    DeleteObject(mask);

    // Mode 2: the screen under the place, without the object.
    HBITMAP background = DrawObjectImage(screen.dc(), kImageSymbolMark, 0, 0, 50, 60, 2, mark.data());
    ASSERT_TRUE(background);
    EXPECT_EQ(CountPixels(background, RGB(0, 160, 0)), 96 * 48);
    DeleteObject(background);

    // Mode 3: the object in the background colour over that copy.
    HBITMAP grey = DrawObjectImage(screen.dc(), kImageSymbolMark, 0, 0, 50, 60, 3, mark.data());
    ASSERT_TRUE(grey);
    // Grey is the background colour set on the screen context, green the patch beneath. Together
    // they must fill nine tenths of the image, so the copy has to show around the object.
    const int greyPixels = CountPixels(grey, RGB(200, 200, 200));
    EXPECT_GT(greyPixels, 0);
    EXPECT_GE(greyPixels + CountPixels(grey, RGB(0, 160, 0)), 96 * 48 * 9 / 10);
    DeleteObject(grey);

    // A coda phrase writes its word.
    HBITMAP coda = DrawObjectImage(screen.dc(), kImageCodaPhrase, 120, 40, 0, 0, 1, &phrase);
    ASSERT_TRUE(coda);
    EXPECT_GT(CountPixels(coda, RGB(0, 0, 0)), 0);
    DeleteObject(coda);
}

// ---------------------------------------------------------------------------
// Octave lines on pages

namespace {

// The x of every line segment drawn between `low` and y, above a row's top
// line (the dashed octave lines; its staff lines and barlines lie lower).
std::vector<std::pair<int, int>> SegmentsAbove(const MetafileRecorder& rec, int y, int low = -1)
{
    // Pairs hold the start and end x. Only a move updates the start, so this suits segments drawn
    // as one move and one line. Both bounds are exclusive and tested against the end point's y
    // alone.
    std::vector<std::pair<int, int>> out;
    int from = 0;
    for (const EmfRecord& r : rec.records()) {
        if (r.index <= rec.MarkIndex() || r.points.empty())
            continue;
        if (r.type == EMR_MOVETOEX)
            from = r.points[0].x;
        if (r.type == EMR_LINETO && r.points[0].y < y && r.points[0].y > low)
            out.push_back({from, r.points[0].x});
    }
    return out;
}

} // namespace

TEST_F(ObjectPages, AnOctaveLineOpenAtASystemsEndResumesAtTheNextSystemAndNotOnTheNextPage)
{
    // Systems of 4 measures, 2 to a page: measures 0 to 3 and 4 to 7 are on the first page, and
    // measure 8 opens the second.
    Generate(16, 4, 2);
    ASSERT_EQ(SystemOfMeasure(8)->page, 1);
    auto addMark = [](int measure, uint8_t code) {
        uint8_t* mark = OpenEventSpace(static_cast<int16_t>(measure), 0, kMarkLength);
        ASSERT_TRUE(mark);
        // The opened space is cleared before any field is set, so that bytes already there cannot
        // pass for mark settings.
        memset(mark, 0, kMarkLength);
        SetEventKindAndVoice(mark, KindMark, 0);
        mark[3] = kMarkLength;
        mark[5] = code;
        SetEventX(mark, 20);
        SetEvI16(mark, kMarkVertical, 16);
    };
    addMark(2, 16);   // starts in the first system
    addMark(5, 17);   // ends in the second
    addMark(7, 16);   // starts in the page's last system, its end on the next page
    addMark(9, 17);
    auto draw = [&](uint16_t page, MetafileRecorder& rec) {
        PositionPageStaves(page);
        SetTextAlign(rec.dc(), TA_BASELINE);
        SetBkMode(rec.dc(), TRANSPARENT);
        const RECT area = {0, 0, 2000, 2000};
        CurrentView->secondRect[0] = 0;
        CurrentView->secondRect[1] = 0;
        CurrentView->secondRect[2] = 2000;
        CurrentView->secondRect[3] = 2000;
        rec.Mark();
        DrawPage(&area, rec.dc(), page, 0);
        rec.Finish();
    };
    MetafileRecorder first(2000, 2000);
    draw(0, first);
    SystemNode* one = SystemOfMeasure(2);
    SystemNode* two = SystemOfMeasure(5);
    ASSERT_NE(one, two);
    // Read after draw has placed the staves of page 0, and scaled to pixels, the unit of the
    // recorded points.
    const int top1 = ScaleY(FindRowEntry(one, 0, 0)->top), top2 = ScaleY(FindRowEntry(two, 0, 0)->top);
    const auto above1 = SegmentsAbove(first, top1 - 1);
    ASSERT_FALSE(above1.empty()) << "the line in the first system";
    int lastX = 0;
    for (const auto& s : above1)
        lastX = std::max(lastX, s.second);
    EXPECT_GE(lastX, ScaleWideX(SystemRightEdge(one)) - ScaleX(8)) << "runs to the system's right edge";
    const int bottom1 = ScaleY(FindRowEntry(one, 0, 0)->bottom);
    // The band starts below the first system's staff and ends above the second's, so the first
    // system's lines are not taken for the continued octave line.
    const auto second = SegmentsAbove(first, top2 - 1, bottom1 + 1);
    ASSERT_FALSE(second.empty()) << "the line goes on in the second system";
    int firstX = 1 << 30;
    for (const auto& s : second)
        firstX = std::min(firstX, s.first);
    EXPECT_LE(firstX, ScaleWideX(SystemLeftEdge(two)) + 30) << "from the second system's left edge";

    // The next page starts with a cleared table: the end mark there draws its hook and no line.
    MetafileRecorder next(2000, 2000);
    draw(1, next);
    // Measure 9 lies in the first system of page 1, whose staves the draw call just above has
    // placed.
    const int top3 = ScaleY(FindRowEntry(SystemOfMeasure(9), 0, 0)->top);
    EXPECT_TRUE(SegmentsAbove(next, top3 - 1).empty());
}

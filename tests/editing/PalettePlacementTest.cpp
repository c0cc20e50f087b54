// The palette placement tool as a user meets it: real clicks (SendInput) in
// the display pane of a laid-out score with a palette item chosen, and the
// score's records read back: notes and rests at the clicked place with the
// palette's tuplet, accidentals and articulations on the clicked note, clefs,
// marks, the tempo marking dialog and the object placements, one undoable
// "Add Item" each.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <vector>

#include "../common/SyntheticInput.h"
#include "../common/DialogWatcher.h"
#include "../window/ScoreWindowFixture.h"
#include "dialogs/Dialogs.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

constexpr uint8_t kPlacementTool = 3;
constexpr uint8_t kAutoSpace = 0x40;

template <typename Test>
std::vector<uint8_t*> LiveWhere(int measure, Test test)
{
    std::vector<uint8_t*> found;
    ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
        if (test(r))
            found.push_back(r);
    });
    return found;
}

class PalettePlacement : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        window_ = OpenScore(1);
        ASSERT_NE(window_, nullptr);
        pane_ = Pane(window_);
        SetForegroundWindow(frame_);
        Pump();
        savedFlags_ = PreferenceFlags;
        PreferenceFlags = static_cast<uint8_t>(PreferenceFlags & ~kAutoSpace);
        savedTuplet_ = EntryTuplet;
        savedRatio_ = EntryTupletRatio;
        CurrentView->tool = kPlacementTool;
        CurrentDocument->header.modified = 0;
        LastInterimClick = {};
    }

    void TearDown() override
    {
        dialog_watch::StopWatching();
        PreferenceFlags = savedFlags_;
        EntryTuplet = savedTuplet_;
        EntryTupletRatio = savedRatio_;
        CurrentToolKind = 0;
        CurrentToolCode = 0;
        ScoreWindowFixture::TearDown();
    }

    static void Choose(uint16_t kind, uint16_t code)
    {
        CurrentToolKind = kind;
        CurrentToolCode = code;
    }

    // A left click at a page point with modifier keys held; a click at the
    // same place soon after the last waits out the double-click time.
    void ClickAt(int32_t x, int32_t y, bool shift = false, bool ctrl = false)
    {
        if (lastClick_ && GetTickCount() - lastClick_ < GetDoubleClickTime() + 60)
            Sleep(GetDoubleClickTime() + 60 - (GetTickCount() - lastClick_));
        const POINT client = {ScaleX(static_cast<int16_t>(x)) - CurrentView->windowOrigin[0],
                              ScaleY(static_cast<int16_t>(y)) - CurrentView->windowOrigin[1]};
        if (shift)
            SendKey(VK_SHIFT, false);
        if (ctrl)
            SendKey(VK_CONTROL, false);
        Click(pane_, client);
        if (ctrl)
            SendKey(VK_CONTROL, true);
        if (shift)
            SendKey(VK_SHIFT, true);
        Pump();
        lastClick_ = GetTickCount();
    }

    static const SystemStaffEntry& Row(int staff)
    {
        return *FindRowEntry(GetSystemNode(0), static_cast<uint8_t>(staff), 0);
    }
    static int32_t Middle(int staff) { return (Row(staff).top + Row(staff).bottom) / 2; }

    // Note n of staff 0 in a measure of the first system and its head's centre.
    static uint8_t* NoteAt(int measure, int n, POINT* centre)
    {
        SystemStaffEntry* entry = FindRowEntry(GetSystemNode(0), 0, 0);
        uint8_t* found = nullptr;
        int index = 0;
        ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
            if (EventKind(r) == KindNote && EventStaff(r) == 0 && index++ == n)
                found = r;
        });
        if (!found || !SetStaffGeometry(static_cast<int16_t>(measure), entry))
            return nullptr;
        RECT rect;
        GetNoteRect(found, &rect);
        centre->x = (rect.left + rect.right) / 2;
        centre->y = (rect.top + rect.bottom) / 2;
        return found;
    }
    // Halfway between notes n and n + 1 of staff 0.
    static int32_t Between(int measure, int n)
    {
        POINT a{}, b{};
        NoteAt(measure, n, &a);
        NoteAt(measure, n + 1, &b);
        return (a.x + b.x) / 2;
    }
    static bool HitsNothing(int32_t x, int32_t y)
    {
        return HitTestScorePoint(x, y) == nullptr && HitTestPageText(x, y) == nullptr;
    }

    HWND window_ = nullptr;
    HWND pane_ = nullptr;
    DWORD lastClick_ = 0;
    uint8_t savedFlags_ = 0;
    uint8_t savedTuplet_ = 0;
    uint16_t savedRatio_ = 0;
};

// ---------------------------------------------------------------------------

// A note or rest goes in at the clicked measure and height in the current
// voice; its tuplet byte is the palette's ratio only while the tuplet switch
// is on. Undo takes it away.
TEST_F(PalettePlacement, NotesAndRestsGoInAtTheClickWithThePalettesTuplet)
{
    struct Case {
        const char* name;
        uint16_t kind;
        uint8_t tupletOn;
        uint16_t ratio;
        uint8_t expected;
    };
    const Case cases[] = {
        {"note, switch off", 0, 0, 0x32, 0},
        {"note, switch on", 0, 1, 0x32, 0x32},
        {"rest, switch on", 1, 1, 0x53, 0x53},
        {"rest, switch off", 1, 0, 0x53, 0},
    };
    const int32_t x = Between(2, 1);
    const int32_t y = Middle(0);
    ASSERT_TRUE(HitsNothing(x, y));
    // Voice 2 alone, as the Voice menu chooses it: no note of the voice near.
    CurrentView->currentVoice = 1;
    CurrentView->singleVoiceMode = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntryTuplet = c.tupletOn;
        EntryTupletRatio = c.ratio;
        Choose(c.kind, 3);   // an eighth
        const uint8_t kind = c.kind == 0 ? KindNote : KindRest;
        auto newOnes = [&] {
            return LiveWhere(2, [&](const uint8_t* r) {
                return EventKind(r) == kind && EventVoice(r) == 1 && EventStaff(r) == 0;
            });
        };
        ASSERT_TRUE(newOnes().empty());
        ClickAt(x, y);
        const auto placed = newOnes();
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(EventTuplet(placed[0]), c.expected);
        EXPECT_EQ(CurrentView->caretMeasure, 2);
        EXPECT_TRUE(CurrentDocument->header.modified);
        EXPECT_EQ(CurrentSelection->firstMeasure, 2) << "the snapshot covers the caret measure";
        EXPECT_EQ(CurrentSelection->lastMeasure, 9) << "and the seven after it";
        UndoRedo();
        EXPECT_TRUE(newOnes().empty()) << "undone";
    }
    CurrentView->currentVoice = 0;
    CurrentView->singleVoiceMode = 0;
}

// An accidental tool on a note: a click gives it the accidental; Shift-clicks
// step the accidental leftward, eight of them coming back to the start.
TEST_F(PalettePlacement, AccidentalToolSetsAndShiftStepsTheAccidental)
{
    POINT centre{};
    ASSERT_NE(NoteAt(1, 1, &centre), nullptr);
    Choose(3, 1);
    ClickAt(centre.x, centre.y);
    POINT again{};
    uint8_t* note = NoteAt(1, 1, &again);
    ASSERT_NE(note, nullptr);
    EXPECT_NE(NoteAccidental(note), 0) << "the note has an accidental now";
    const uint8_t start = NoteAccidentalColumn(note);
    ClickAt(again.x, again.y, true);
    note = NoteAt(1, 1, &again);
    EXPECT_EQ(NoteAccidentalColumn(note), (start + 1) & 7);
    for (int i = 1; i < 8; ++i)
        ClickAt(again.x, again.y, true);
    note = NoteAt(1, 1, &again);
    EXPECT_EQ(NoteAccidentalColumn(note), start) << "eight steps come back";
}

// An articulation tool: a click a staff space or two off the note still
// finds it; a click on a note that has the articulation removes it; a click
// on empty staff puts a mark of code + 172 at the caret.
TEST_F(PalettePlacement, ArticulationToolFindsTheNoteNearTheClickOrPlacesAMark)
{
    constexpr uint16_t kCode = 1;
    Choose(8, kCode);
    POINT centre{};
    uint8_t* note = NoteAt(1, 2, &centre);
    ASSERT_NE(note, nullptr);
    const int s = CurrentView->caretLineSpace > 0 ? CurrentView->caretLineSpace : 6;
    int32_t off = 0;
    for (int32_t d : {-s, s, -2 * s, 2 * s})
        if (HitsNothing(centre.x, centre.y + d)) {
            off = centre.y + d;
            break;
        }
    ASSERT_NE(off, 0) << "no empty place beside the note";
    ASSERT_EQ(note[14] & 0xC0, 0);
    ClickAt(centre.x, off);
    note = NoteAt(1, 2, &centre);
    EXPECT_NE(note[14] & 0xC0, 0) << "the articulation went onto the note";

    ClickAt(centre.x, centre.y);
    note = NoteAt(1, 2, &centre);
    EXPECT_EQ(note[14] & 0xC0, 0) << "clicking it again removes it";

    const int32_t x = Between(3, 0);
    const int32_t y = Middle(0);
    ASSERT_TRUE(HitsNothing(x, y));
    ClickAt(x, y);
    const auto marks = LiveWhere(3, [](const uint8_t* r) { return EventKind(r) == KindMark && EventStaff(r) == 0; });
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(MarkCode(marks[0]), kCode + 172);
}

// A clef tool: a clef change at the clicked place, the snapshot to the end of
// the score; a clef clicked over an existing clef change replaces it.
TEST_F(PalettePlacement, ClefToolPlacesAClefAndReplacesTheOneClicked)
{
    const int32_t x = Between(2, 1);
    const int32_t y = Middle(0);
    auto clefs = [] { return LiveWhere(2, [](const uint8_t* r) { return EventKind(r) == KindClef && EventStaff(r) == 0; }); };
    ASSERT_TRUE(clefs().empty());
    Choose(4, 1);   // bass
    ClickAt(x, y);
    ASSERT_EQ(clefs().size(), 1u);
    EXPECT_EQ(ClefCode(clefs()[0]), 1);
    EXPECT_EQ(CurrentSelection->lastMeasure, CurrentDocument->header.measureCount);

    // Find where the new clef shows and click it with another clef.
    const uint8_t* clef = clefs()[0];
    POINT on{-1, -1};
    for (int32_t dx = -24; dx <= 24 && on.x < 0; ++dx)
        for (int32_t dy = -12; dy <= 12 && on.x < 0; dy += 2)
            if (HitTestScorePoint(x + dx, y + dy) == clef)
                on = {x + dx, y + dy};
    ASSERT_GE(on.x, 0) << "the clef is not hit anywhere near the click";
    Choose(4, 2);   // alto
    ClickAt(on.x, on.y);
    const auto after = clefs();
    ASSERT_EQ(after.size(), 1u) << "the clicked clef was replaced";
    EXPECT_EQ(ClefCode(after[0]), 2);
}

// Symbols and objects: by code a mark at the caret, a graphic object drag, a
// slur or line entry; the dragged palette items too.
TEST_F(PalettePlacement, ObjectItemsGoToTheirPlacement)
{
    const int32_t x = Between(1, 0);
    const int32_t y = Row(0).top - 6;
    ASSERT_TRUE(HitsNothing(x, y));
    struct Case {
        const char* name;
        uint16_t kind, code;
        const char* handler;   // null: a mark of the code in measure 1
    };
    const Case cases[] = {
        {"a symbol outside 25-55", 5, 12, nullptr},
        {"a hairpin", 5, 40, "PlaceGraphicObject"},
        {"a half-pedal line with nothing open", 5, 37, "PlaceGraphicObject"},
        {"a slur", 5, 33, "EnterSlurOrLine"},
        {"a three-point line", 5, 48, "EnterSlurOrLine"},
        {"a dragged item", 10, 7, "PlaceGraphicObject"},
        {"a toggle", 6, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LastInterimClick = {};
        Choose(c.kind, c.code);
        const size_t before = LiveWhere(1, [](const uint8_t* r) { return EventKind(r) == KindMark; }).size();
        ClickAt(x, y);
        const auto marks = LiveWhere(1, [](const uint8_t* r) { return EventKind(r) == KindMark; });
        if (c.handler) {
            ASSERT_NE(LastInterimClick.handler, nullptr);
            EXPECT_STREQ(LastInterimClick.handler, c.handler);
            EXPECT_EQ(LastInterimClick.flag, c.code);
            EXPECT_EQ(LastInterimClick.x, x);
            EXPECT_EQ(marks.size(), before);
        } else if (c.kind == 5) {
            ASSERT_EQ(marks.size(), before + 1);
            bool found = false;
            for (const uint8_t* r : marks)
                found = found || MarkCode(r) == c.code;
            EXPECT_TRUE(found);
        } else {
            EXPECT_EQ(marks.size(), before) << "a toggle places nothing";
            EXPECT_EQ(LastInterimClick.handler, nullptr);
        }
    }
}

// The half-pedal line tool on a line still open at the click: the click adds
// a notch to that line instead of starting a new one; a line with all its 16
// notches takes no more and none is started.
TEST_F(PalettePlacement, HalfPedalClickAddsANotchToTheOpenLine)
{
    constexpr uint8_t kHalfPedalLength = 94;
    uint8_t* line = OpenEventSpace(1, 0, kHalfPedalLength);
    ASSERT_NE(line, nullptr);
    SetEventKindAndVoice(line, KindMark, 0);
    line[3] = kHalfPedalLength;
    line[5] = kMarkPointList;
    SetEvI16(line, 18, 1);     // ends in measure 2
    SetEvI16(line, 20, 300);   // far right in it
    auto theLine = [] {
        const auto lines = LiveWhere(1, [](const uint8_t* r) { return EventKind(r) == KindMark && MarkCode(r) == kMarkPointList; });
        return lines.size() == 1 ? lines[0] : nullptr;
    };
    const int32_t x = Between(2, 1);
    const int32_t y = Middle(0);
    Choose(5, kMarkPointList);
    for (uint16_t notches : {0, 16}) {
        SCOPED_TRACE(notches);
        SetEvU16(theLine(), 28, notches);
        LastInterimClick = {};
        ClickAt(x, y);
        ASSERT_NE(theLine(), nullptr);
        EXPECT_EQ(EvU16(theLine(), 28), notches == 16 ? 16 : notches + 1);
        EXPECT_EQ(LastInterimClick.handler, nullptr) << "no new line is started";
    }
}

// The tempo marking item opens Set Tempo Marking at the click; OK puts the
// marking above the clicked measure.
TEST_F(PalettePlacement, TempoMarkingItemOpensTheDialogAtTheClick)
{
    TempoMarkingSettings = TempoMarkingChoices{};
    // The marking font the program starts with: Tahoma, here at 12 points.
    const TextStyleRecord savedFont = PreferenceTextStyles[kPrefTempo];
    PreferenceTextStyles[kPrefTempo] = {static_cast<uint16_t>(std::max<int16_t>(RequiredFaceIndexes[kFaceTahoma], 0)), 12,
                                        0, 0, 0};
    const int32_t x = Between(2, 0);
    const int32_t y = Row(0).top - 4;
    ASSERT_TRUE(HitsNothing(x, y));
    Choose(5, kMarkMetronome);
    bool shown = false;
    dialog_watch::OnDialog(L"Set Tempo Marking", [&](HWND dialog) {
        shown = true;
        HWND field = GetDlgItem(dialog, 2223);
        SendMessageW(field, EM_SETSEL, 0, -1);
        for (wchar_t ch : std::wstring(L"132"))
            SendMessageW(field, WM_CHAR, ch, 0);
        SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    ClickAt(x, y);
    Pump(200);
    ASSERT_TRUE(shown);
    const auto markings =
        LiveWhere(2, [](const uint8_t* r) { return EventKind(r) == KindMark && MarkCode(r) == kMarkMetronome; });
    ASSERT_EQ(markings.size(), 1u);
    EXPECT_EQ(EventStaff(markings[0]), 0);
    EXPECT_EQ(EvU16(markings[0], 30), 132);
    Capture(window_)->SavePng(L"e-placed-tempo-marking.png");
    PreferenceTextStyles[kPrefTempo] = savedFont;
}

// Outside the page's frame a click places nothing.
TEST_F(PalettePlacement, AClickOffThePagePlacesNothing)
{
    Choose(5, 12);
    const int32_t x = CurrentView->pageFrame[0] - 8;
    const int32_t y = Middle(0);
    ASSERT_GE(ScaleX(static_cast<int16_t>(x)) - CurrentView->windowOrigin[0], 0) << "the point is not in the pane";
    ClickAt(x, y);
    for (int m = 0; m < CurrentDocument->header.measureCount; ++m)
        EXPECT_TRUE(LiveWhere(m, [](const uint8_t* r) { return EventKind(r) == KindMark && MarkCode(r) == 12; }).empty());
    EXPECT_EQ(CurrentDocument->header.modified, 0);
}

} // namespace

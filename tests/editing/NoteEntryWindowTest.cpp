// Entry at the caret as a user meets it: the score window takes the Notes
// palette's keys, the notes, a rest and a clef go in at the caret where the
// palette click puts them, and the pane shows them.

#include <gtest/gtest.h>

#include <vector>

#include "../window/ScoreWindowFixture.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/NoteRules.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

class NoteEntryWindow : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        savedFlags_ = PreferenceFlags;
        PreferenceFlags = 0;
        EntryDots = 0;
    }
    void TearDown() override
    {
        PreferenceFlags = savedFlags_;
        EntryDots = 0;
        NotesRestMode = 0;
        ScoreWindowFixture::TearDown();
    }

    // A key as the score window receives it.
    static void Key(HWND window, WORD key)
    {
        PostMessageW(window, WM_KEYDOWN, key, 1);
        Pump(20);
    }
    // The caret on staff 0's row in a measure of system 0, at an x and a
    // staff position, as the pointer over the score leaves it.
    static void PlaceCaret(int16_t measure, int x, int position)
    {
        ViewState& view = *CurrentView;
        SystemNode* system = GetSystemNode(0);
        ASSERT_NE(system, nullptr);
        SystemStaffEntry& row = system->entries[0];
        view.currentSystemIndex = 0;
        view.currentSystem = system;
        view.currentEntry = &row;
        view.caretEntryIndex = 0;
        view.caretStaffRow = row.staffRow;
        view.caretStaff = row.staffRow & 0x3F;
        view.caretRow = row.staffRow >> 6;
        view.caretMeasure = static_cast<uint16_t>(measure);
        view.caretPosition = static_cast<uint16_t>(x);
        view.caretTime = GetTimeX(static_cast<uint8_t>(view.caretStaff), static_cast<int16_t>(x), 0, measure, 0);
        view.pointStaffPosition = static_cast<int16_t>(position);
        view.currentVoice = 0;
    }
    // What the palette click does with a note or rest of the Notes palette.
    static int PaletteClick()
    {
        if (CurrentToolKind == 1)
            return EnterEventAtCaret(CurrentToolCode, nullptr, 0);
        return InsertNoteAtCaret(CurrentToolCode, 0);
    }
    // The measure's rectangle of staff 0 in pane pixels.
    static RECT MeasurePixels(int16_t measure)
    {
        RECT rect = {};
        GetEventRect(0, 0, measure, &rect);
        const ViewState& view = *CurrentView;
        return {ScaleX(static_cast<int16_t>(rect.left)) - view.windowOrigin[0],
                ScaleY(static_cast<int16_t>(rect.top)) - view.windowOrigin[1],
                ScaleX(static_cast<int16_t>(rect.right)) - view.windowOrigin[0],
                ScaleY(static_cast<int16_t>(rect.bottom)) - view.windowOrigin[1]};
    }
    static std::vector<uint8_t*> StaffNotes(int16_t measure)
    {
        std::vector<uint8_t*> notes;
        ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
            if (EventKind(r) == KindNote && EventStaff(r) == 0)
                notes.push_back(r);
        });
        return notes;
    }

    uint8_t savedFlags_ = 0;
};

TEST_F(NoteEntryWindow, KeysChooseTheValueAndTheEnteredNotesRestAndClefAreDrawn)
{
    HWND window = OpenScore(1);
    // Measure 2 of the upper staff emptied.
    ForEachLive(DocumentMeasure(2), [](uint8_t* r) {
        if (EventStaff(r) == 0)
            MarkEventDeleted(r);
    });
    CompactMeasure(2);
    const RECT m2 = MeasurePixels(2);
    const RECT m3 = MeasurePixels(3);
    const auto before = Capture(window);
    const std::vector<uint8_t*> old3 = StaffNotes(3);
    ASSERT_FALSE(old3.empty());
    std::vector<int> oldPitches;
    for (const uint8_t* n : old3)
        oldPitches.push_back(NotePitch(n));

    // Quarter notes on E, G and B, a D above the B into its chord, then a
    // dotted quarter rest.
    Key(window, '3');
    ASSERT_EQ(CurrentToolKind, 0);
    ASSERT_EQ(CurrentToolCode, 3);
    PlaceCaret(2, 10, 2);
    ASSERT_EQ(PaletteClick(), 1);
    EXPECT_EQ(CurrentView->caretTime, 240);
    PlaceCaret(2, 40, 4);
    ASSERT_EQ(PaletteClick(), 1);
    PlaceCaret(2, 70, 6);
    ASSERT_EQ(PaletteClick(), 1);
    PlaceCaret(2, 73, 9);
    ASSERT_EQ(PaletteClick(), 1) << "3 points right of the B: into its chord";
    Key(window, 'R');
    Key(window, 'D');
    ASSERT_EQ(CurrentToolKind, 1) << "R turned the notes into rests";
    PlaceCaret(2, 100, 6);
    ASSERT_EQ(PaletteClick(), 1);

    std::vector<uint8_t*> notes = StaffNotes(2);
    ASSERT_EQ(notes.size(), 4u);
    std::vector<int> times, pitches;
    for (const uint8_t* n : notes) {
        times.push_back(EventTime(n));
        pitches.push_back(NotePitch(n));
    }
    EXPECT_EQ(times, (std::vector<int>{0, 240, 480, 480}));
    EXPECT_EQ(pitches[0], 64);
    EXPECT_EQ(pitches[1], 67);
    EXPECT_TRUE((pitches[2] == 71 && pitches[3] == 76) || (pitches[2] == 76 && pitches[3] == 71));
    const uint8_t* rest = FindLive(DocumentMeasure(2), [](const uint8_t* r) {
        return EventKind(r) == KindRest && EventStaff(r) == 0;
    });
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(EventTime(rest), 720);
    EXPECT_EQ(GetEventTicks(rest), 360);

    // A bass clef in the middle of measure 3: the notes after it keep their
    // pitches on other lines.
    PlaceCaret(3, EventX(old3[1]), 6);
    ASSERT_EQ(InsertClefAtCaret(1), 1);
    const std::vector<uint8_t*> new3 = StaffNotes(3);
    ASSERT_EQ(new3.size(), oldPitches.size());
    for (size_t i = 0; i < new3.size(); ++i)
        EXPECT_EQ(NotePitch(new3[i]), oldPitches[i]) << i;
    EXPECT_EQ(EventStaffPosition(new3.back()), PitchToStaffPosition(0, 0, oldPitches.back(), 1, 0));

    InvalidateRect(Pane(window), nullptr, FALSE);
    const auto after = Capture(window);
    after->SavePng(L"note-entry.png");
    before->SavePng(L"note-entry-before.png");
    EXPECT_GT(after->CountInk(m2), before->CountInk(m2) + 100) << "four notes and a rest drawn in measure 2";
    EXPECT_NE(after->CountInk(m3), before->CountInk(m3)) << "the clef and the moved notes in measure 3";
    const auto reference = Reference(window);
    EXPECT_EQ(after->CountInk(m2), reference->CountInk(m2)) << "the pane shows what the page holds";
}

} // namespace

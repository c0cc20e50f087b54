// Swing Playback and Change Velocity as the user meets them: the real
// dialogs opened by their commands over a laid-out score in its window,
// typed into character by character, their corrections and radio choices
// read back, OK applying to the selected measures; a picture of each.

#include "MeasureDialogFixture.h"

#include "dialogs/Dialogs.h"

using namespace measure_dialogs;

namespace {

// These ids must match the dialogs' resources, because the script reaches every control by number.
constexpr int kSwingAmount = 2011;
constexpr int kWholeUnit = 1122;
constexpr int kQuarterUnit = 1124;
constexpr int kEighthUnit = 1125;
constexpr int kNoteOn = 1140;
constexpr int kNoteOff = 1141;
constexpr int kSetRadio = 1142;
constexpr int kPercentRadio = 1143;
constexpr int kRampRadio = 1144;
constexpr int kAddRadio = 1145;
constexpr int kSetField = 1146;
constexpr int kPercentField = 1147;
constexpr int kRampToField = 1149;
constexpr int kAddField = 1150;

// Measures of a staff selected as the mouse selects them: the whole width
// and height of each of its rows.
void SelectMeasuresOfStaff(int first, int last, int staff)
{
    // The reference writes straight into the live selection. The assignment empties it first, so
    // rangeCount counts up from its initial value and the fields not written below, such as the
    // start limits, keep theirs.
    SelectionRecord& s = *CurrentSelection;
    s = SelectionRecord{};
    for (int row = 0; row < CurrentStaves[staff].rows; ++row) {
        SelectionRange& range = s.ranges[s.rangeCount++];
        // The system comes from the first measure alone, even when the last one lies in a later
        // system.
        range.system = MeasureToSystemIndex(static_cast<int16_t>(first));
        range.staff = static_cast<uint16_t>(staff);
        range.row = static_cast<uint16_t>(row);
        range.staffByte = StaffRowByte(staff, row);
        range.firstMeasure = static_cast<uint16_t>(first);
        range.lastMeasure = static_cast<uint16_t>(last);
        // The limits are the extremes of a signed 16-bit value, so no note is left out for its
        // time, position or height.
        range.endTime = 32767;
        range.endPosition = 32767;
        range.upperBound = 32767;
        range.lowerBound = -32767;
    }
    // Flag and bounds come last, once every range is filled in.
    HasSelection(s) = 1;
    RecomputeSelectionBounds();
}

class SelectionCommandDialogs : public MeasureDialogsTest {
protected:
    void SetUp() override
    {
        // The settings are globals that OK writes, so they are saved here and put back in
        // TearDown. The score must be open before the selection is made, since that reads the
        // staves and systems of the current document.
        MeasureDialogsTest::SetUp();
        savedSwing_ = SwingSettings;
        savedVelocity_ = VelocitySettings;
        // The amount is in tenths of a percent, so 667 shows as 66.7. The unit is in ticks, where
        // a quarter is 240 and an eighth 120.
        SwingSettings = {667, 120};
        // In order: note-on, note-off, mode, set value, percent, ramp from, ramp to, and the
        // amount to add. Percent 100 and add 0 leave velocities as they are.
        VelocitySettings = {1, 0, kVelocityPercent, 64, 100, 64, 64, 0};
        // Four measures with only 0 and 1 selected leave measure 2 as the untouched one to compare
        // with.
        OpenMeasures(4);
        SelectMeasuresOfStaff(0, 1, 0);
    }
    void TearDown() override
    {
        SwingSettings = savedSwing_;
        VelocitySettings = savedVelocity_;
        MeasureDialogsTest::TearDown();
    }

    // Times of the notes of a staff in a measure, in order.
    static std::vector<int> NoteTimes(int measure, int staff)
    {
        std::vector<int> times;
        ForEachLive(DocumentMeasure(measure), [&](const uint8_t* r) {
            // Rests and other staves are skipped, so comparing the whole vector also checks the
            // number of notes.
            if (EventKind(r) == KindNote && EventStaff(r) == staff)
                times.push_back(EventTime(r));
        });
        return times;
    }
    // Only note-on velocities are read, which matches settings that have note-off switched off.
    static std::vector<int> Velocities(int measure, int staff)
    {
        std::vector<int> velocities;
        ForEachLive(DocumentMeasure(measure), [&](const uint8_t* r) {
            if (EventKind(r) == KindNote && EventStaff(r) == staff)
                velocities.push_back(NoteVelocity(r));
        });
        return velocities;
    }
    // GetFocus reports only windows of the calling thread, so this must be asked from the script
    // while the dialog is open.
    static bool Focused(HWND dialog, int control) { return GetFocus() == GetDlgItem(dialog, control); }

    SwingSettingsRecord savedSwing_{};
    VelocitySettingsRecord savedVelocity_{};
};

TEST_F(SelectionCommandDialogs, SwingCorrectsTheAmountAndSwingsTheSelection)
{
    SwingSettings.unit = 480;   // the dialog starts at eighths whatever was chosen before
    ASSERT_EQ(NoteTimes(0, 0), (std::vector<int>{0, 240, 480, 720}));
    // Declared outside the script because the dialog's window no longer exists once Run returns.
    bool stayedOpen = false;
    Run(L"Swing Playback", [] { RunSwingPlaybackDialog(); }, [&](HWND dialog) {
        EXPECT_EQ(Text(dialog, kSwingAmount), L"66.7");
        EXPECT_TRUE(Checked(dialog, kEighthUnit));
        Type(dialog, kSwingAmount, L"80");
        EXPECT_EQ(Text(dialog, kSwingAmount), L"75.0") << "above 75 is corrected while typing";
        // The lower limit has to wait for OK: the first digit of 60 is itself below 50, and
        // correcting it at once would make 60 impossible to type.
        Type(dialog, kSwingAmount, L"40");
        EXPECT_EQ(Text(dialog, kSwingAmount), L"40") << "below 50 is accepted while typing";
        // This OK only corrects the field. The dialog closes at the second OK below, after a valid
        // amount is typed.
        Press(dialog, IDOK);
        stayedOpen = IsWindow(dialog) != 0;
        EXPECT_EQ(Text(dialog, kSwingAmount), L"50.0") << "and corrected at OK";
        Type(dialog, kSwingAmount, L"60");
        Press(dialog, kQuarterUnit);
        Pump(100);   // the display catches up before the picture
        SavePicture(dialog, L"swing_playback_dialog.png");
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(stayedOpen) << "a correction keeps the dialog open";
    EXPECT_EQ(SwingSettings.amount, 600);
    EXPECT_EQ(SwingSettings.unit, 240);
    // Quarters swung by 60 %: the second of each pair 48 ticks later.
    EXPECT_EQ(NoteTimes(0, 0), (std::vector<int>{0, 288, 480, 768}));
    // A pair of quarters lasts 480 ticks and 60 % of that is 288, so the second pair's off-beat
    // falls at 480 + 288 = 768. Times count from each measure's own barline.
    EXPECT_EQ(NoteTimes(1, 0), (std::vector<int>{0, 288, 480, 768}));
    EXPECT_EQ(NoteTimes(2, 0), (std::vector<int>{0, 240, 480, 720})) << "outside the selection";
    EXPECT_EQ(NoteTimes(0, 1), (std::vector<int>{0, 240, 480, 720})) << "another staff";

    UndoRedo();
    EXPECT_EQ(NoteTimes(0, 0), (std::vector<int>{0, 240, 480, 720}));
}

TEST_F(SelectionCommandDialogs, SwingCancelChangesNothing)
{
    Run(L"Swing Playback", [] { RunSwingPlaybackDialog(); }, [&](HWND dialog) {
        Type(dialog, kSwingAmount, L"70");
        Press(dialog, kWholeUnit);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(SwingSettings.amount, 667);
    EXPECT_EQ(NoteTimes(0, 0), (std::vector<int>{0, 240, 480, 720}));
}

TEST_F(SelectionCommandDialogs, VelocityFieldsPickTheirModeAndOkApplies)
{
    Run(L"Change Velocity", [] { RunVelocityDialog(); }, [&](HWND dialog) {
        // These states mirror the settings made in SetUp.
        EXPECT_TRUE(Checked(dialog, kNoteOn));
        EXPECT_FALSE(Checked(dialog, kNoteOff));
        EXPECT_TRUE(Checked(dialog, kPercentRadio));
        EXPECT_TRUE(Focused(dialog, kPercentField)) << "the caret starts in the mode's field";
        EXPECT_EQ(Text(dialog, kPercentField), L"100");
        EXPECT_EQ(Text(dialog, kAddField), L"0");

        // 2 and 20 are within range, so it is the last digit that brings the field to 127. The
        // ramp mode follows from typing alone, with no button pressed.
        Type(dialog, kRampToField, L"200");
        EXPECT_EQ(Text(dialog, kRampToField), L"127") << "corrected at once";
        EXPECT_TRUE(Checked(dialog, kRampRadio)) << "typing picks the field's mode";
        Press(dialog, kAddRadio);
        EXPECT_TRUE(Focused(dialog, kAddField)) << "a mode's button puts the caret in its field";
        // The lower limit is symmetric: -3 and -30 pass, and -300 becomes -127.
        Type(dialog, kAddField, L"-300");
        EXPECT_EQ(Text(dialog, kAddField), L"-127");

        Type(dialog, kSetField, L"90");
        EXPECT_TRUE(Checked(dialog, kSetRadio));
        EXPECT_FALSE(Checked(dialog, kAddRadio));
        Pump(100);
        SavePicture(dialog, L"change_velocity_dialog.png");
        Press(dialog, IDOK);
    });
    // OK stores the fields of every mode, not only the chosen one, so the ramp and add values
    // corrected earlier are kept although Set is what gets applied.
    EXPECT_EQ(VelocitySettings.mode, kVelocitySet);
    EXPECT_EQ(VelocitySettings.setValue, 90);
    EXPECT_EQ(VelocitySettings.rampTo, 127);
    EXPECT_EQ(VelocitySettings.add, -127);
    // The parentheses matter: they build four elements of 90, where braces would build the two
    // elements 4 and 90.
    EXPECT_EQ(Velocities(0, 0), (std::vector<int>(4, 90)));
    EXPECT_EQ(Velocities(1, 0), (std::vector<int>(4, 90)));
    EXPECT_NE(Velocities(2, 0), (std::vector<int>(4, 90))) << "outside the selection";

    // The next time the dialog shows what was chosen.
    Run(L"Change Velocity", [] { RunVelocityDialog(); }, [&](HWND dialog) {
        // Mode, focus and field texts now come from the settings the first OK stored.
        EXPECT_TRUE(Checked(dialog, kSetRadio));
        EXPECT_TRUE(Focused(dialog, kSetField));
        EXPECT_EQ(Text(dialog, kSetField), L"90");
        EXPECT_EQ(Text(dialog, kAddField), L"-127");
        Press(dialog, IDCANCEL);
    });
}

} // namespace

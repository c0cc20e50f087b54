// Show/Hide and Spacing Defaults on a laid-out score in its score window: the
// real dialogs opened by their commands and clicked or typed into, the
// score's flags and settings and the program's preferences checked after OK,
// and the score drawn with and without what the dialogs hide.
#include "MeasureDialogFixture.h"

#include "frame/Frame.h"
#include "render/Render.h"
#include "resources/ResourceIds.h"

using namespace measure_dialogs;

namespace {

constexpr int kRulers = 1260;
constexpr int kControlPoints = 1261;
constexpr int kPageMargin = 1262;
constexpr int kStaffNames = 1263;
constexpr int kAllPages = 1265;
constexpr int kMidiEvents = 1266;
constexpr int kCancellingKeys = 1267;
constexpr int kReminderTimes = 1268;
constexpr int kReminderKeys = 1269;
constexpr int kCentimeters = 1272;
constexpr int kPrintColor = 1274;
constexpr int kPrintMidi = 1047;
// The first of eight boxes with consecutive ids. The tests reach voice n as kVoice1 + n - 1, so
// kVoice1 + 7 = 1470 is the box of voice 8.
constexpr int kVoice1 = 1463;
constexpr int kRhythmLine = 2615;
constexpr int kLeftBarline = 2618;
constexpr int kInitialClef = 2619;

constexpr int kStemLength = 2112;
constexpr int kThickness = 2114;
constexpr int kTieX = 2116;
constexpr int kTieY = 2118;
// In the order of the score's measureSpacing entries 0 to 3. The last id does not follow on from
// the third, so the fields have to be listed and cannot be counted up from the first.
constexpr int kSpacingFields[4] = {2120, 2121, 2122, 2133};
constexpr int kSpacingPicture = 2134;

// What Show/Hide reads and writes.
struct DisplayState {
    uint8_t flags;        // the score's display flags
    uint8_t options;      // PreferenceFlags
    uint8_t display;      // PreferenceDisplay
    uint16_t showHide;    // the score's display word
    uint8_t restMask;     // the score's rest mask
    // Comparing all five values lets a test that expects one changed bit also prove that the other
    // four values were left alone.
    bool operator==(const DisplayState& o) const
    {
        return flags == o.flags && options == o.options && display == o.display && showHide == o.showHide &&
               restMask == o.restMask;
    }
};

// Lets a failed comparison print the state. The bytes go through int because a stream would write
// a uint8_t as a character, and std::dec at the end gives the stream back in decimal.
std::ostream& operator<<(std::ostream& out, const DisplayState& s)
{
    return out << std::hex << "{flags 0x" << int(s.flags) << ", options 0x" << int(s.options) << ", display 0x"
               << int(s.display) << ", word 0x" << s.showHide << ", rests 0x" << int(s.restMask) << "}" << std::dec;
}

// The values follow the member order of DisplayState. Two sources are easily confused: options
// comes from the program's PreferenceFlags, while restMask comes from the score header's field
// called options.
DisplayState CurrentState()
{
    return {CurrentDocument->header.flags, PreferenceFlags, PreferenceDisplay, CurrentSettings->showHide,
            CurrentDocument->header.options};
}

// The reverse of CurrentState, written straight into the globals without a dialog. It leaves the
// header's modified mark and PreferenceRestMask alone, so a test that checks those sets them
// itself.
void SetState(const DisplayState& s)
{
    CurrentDocument->header.flags = s.flags;
    PreferenceFlags = s.options;
    PreferenceDisplay = s.display;
    CurrentSettings->showHide = s.showHide;
    CurrentDocument->header.options = s.restMask;
}

// Staff names on the first page, the handwritten style (which the dialog
// leaves alone), the program's option defaults, voices 1 and 5 showing rests.
constexpr DisplayState kBase = {kScoreShowsStaffNames | kScoreHandwrittenMusic, 0x74, 0x00, 0x0000, 0xEE};

// Measures how much ink a picture holds: a pixel counts when red, green and blue are all below
// 100, so strong colours and light greys are left out. The counts mean something only when
// compared between captures of the same window.
int DarkPixels(const DibCanvas& canvas)
{
    int dark = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const COLORREF c = canvas.Pixel(x, y);
            if (GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100)
                ++dark;
        }
    return dark;
}

// The dialogs write program-wide preferences that outlive a test, so the four they touch here are
// saved before each test and put back after it. A test that changes another global has to restore
// that one itself.
class ViewDialogsTest : public MeasureDialogsTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, so the values saved are those in force once it has finished
        // its own setup.
        MeasureDialogsTest::SetUp();
        savedFlags_ = PreferenceFlags;
        savedDisplay_ = PreferenceDisplay;
        savedRestMask_ = PreferenceRestMask;
        savedSpacing_ = PreferenceSpacing;
    }

    // Runs in the reverse order of SetUp: the preferences are back before the base fixture takes
    // its own things down.
    void TearDown() override
    {
        PreferenceFlags = savedFlags_;
        PreferenceDisplay = savedDisplay_;
        PreferenceRestMask = savedRestMask_;
        PreferenceSpacing = savedSpacing_;
        MeasureDialogsTest::TearDown();
    }

    // The scripts only click, type and record into locals of the test, which they capture by
    // reference. The expectations follow after the call, when the dialog has been closed.
    void RunShowHide(std::function<void(HWND)> script)
    {
        Run(L"Show/Hide", [] { RunShowHideDialog(); }, std::move(script));
    }
    void RunSpacingDefaults(std::function<void(HWND)> script)
    {
        Run(L"Spacing Defaults", [] { RunSpacingDefaultsDialog(); }, std::move(script));
    }

    uint8_t savedFlags_ = 0, savedDisplay_ = 0, savedRestMask_ = 0;
    // Also the expected value in the range test, where Cancel must leave the preference as it was.
    SpacingDefaults savedSpacing_{};
};

// ---------------------------------------------------------------------------
// The View and Score menus reach the dialogs

TEST_F(ViewDialogsTest, MenuCommandsOpenTheDialogsWithTheirHelpTopics)
{
    struct Case {
        UINT command;
        const wchar_t* caption;
        uint32_t topic;
    };
    const Case cases[] = {
        {IDM_VIEW_SHOW_HIDE, L"Show/Hide", 252},
        {IDM_VIEW_SPACING_DEFAULTS, L"Spacing Defaults", 296},
        {IDM_SCORE_TEXT_ELEMENTS, L"Text Elements", 238},
    };
    OpenMeasures(8);
    // Cleared after the measures are made, so that a mark found later can only come from the
    // dialog.
    CurrentDocument->header.modified = 0;
    const DisplayState state = CurrentState();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command);
        uint32_t topic = 0;
        // The command id travels in the low word of the first parameter, as a menu sends it, so
        // the test covers the way from the menu to the dialog and not just the dialog.
        Run(c.caption, [&] { FrameCommand(MAKEWPARAM(c.command, 0), 0); }, [&](HWND dialog) {
            // Read while the dialog is open and kept in a local. That local starts at 0 for each
            // case, so a script that never ran fails the topic check.
            topic = HelpContext;
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(topic, c.topic);
        EXPECT_EQ(CurrentState(), state) << "Cancel changes nothing";
        EXPECT_FALSE(CurrentDocument->header.modified);
    }
}

// ---------------------------------------------------------------------------
// Show/Hide: each box mirrors one bit

TEST_F(ViewDialogsTest, EachShowHideBoxChangesItsOwnBit)
{
    struct Case {
        const char* name;
        int control;
        DisplayState after;
    };
    // The casts in the rows below are needed because | and & on bytes give an int, which braces
    // refuse to narrow back to uint8_t.
    const DisplayState b = kBase;
    // Each row is kBase with one press applied. Only the centimetres row changes two values, the
    // display bit 0x08 and the ruler flag. In the rest mask a set bit hides the rests: 0xEE has
    // bits 0 and 4 clear, so pressing voice 1 sets bit 0 and gives 0xEF, voice 2 clears bit 1 and
    // gives 0xEC, and voice 8 clears bit 7 and gives 0x6E.
    const Case cases[] = {
        {"rulers", kRulers, {uint8_t(b.flags | kScoreShowsRulers), b.options, b.display, b.showHide, b.restMask}},
        {"centimetres check the rulers", kCentimeters,
         {uint8_t(b.flags | kScoreShowsRulers), b.options, 0x08, b.showHide, b.restMask}},
        {"control points", kControlPoints, {b.flags, uint8_t(b.options | 0x01), b.display, b.showHide, b.restMask}},
        {"page margin", kPageMargin, {b.flags, uint8_t(b.options | 0x02), b.display, b.showHide, b.restMask}},
        {"staff names off", kStaffNames,
         {uint8_t(b.flags & ~kScoreShowsStaffNames), b.options, b.display, b.showHide, b.restMask}},
        {"staff names on all pages", kAllPages,
         {uint8_t(b.flags | kScoreStaffNamesEveryPage), b.options, b.display, b.showHide, b.restMask}},
        {"no reminder time signatures", kReminderTimes,
         {uint8_t(b.flags | kScoreNoCourtesyMeters), b.options, b.display, b.showHide, b.restMask}},
        {"no reminder key signatures", kReminderKeys,
         {uint8_t(b.flags | kScoreNoCourtesyKeys), b.options, b.display, b.showHide, b.restMask}},
        {"cancelling key signatures", kCancellingKeys,
         {uint8_t(b.flags | kScoreCancellingNaturals), b.options, b.display, b.showHide, b.restMask}},
        {"MIDI events hidden", kMidiEvents,
         {uint8_t(b.flags | kScoreMidiObjectsHidden), b.options, b.display, b.showHide, b.restMask}},
        {"rests of voice 1 hidden", kVoice1, {b.flags, b.options, b.display, b.showHide, 0xEF}},
        {"rests of voice 2 shown", kVoice1 + 1, {b.flags, b.options, b.display, b.showHide, 0xEC}},
        {"rests of voice 8 shown", kVoice1 + 7, {b.flags, b.options, b.display, b.showHide, 0x6E}},
        {"no rhythm staff line", kRhythmLine, {b.flags, uint8_t(b.options & ~0x04), b.display, b.showHide, b.restMask}},
        {"left barline of single staves", kLeftBarline, {b.flags, b.options, b.display, 0x0002, b.restMask}},
        {"no initial clef and time", kInitialClef, {b.flags, b.options, b.display, 0x0004, b.restMask}},
        {"colour when printing", kPrintColor, {b.flags, b.options, 0x20, b.showHide, b.restMask}},
        {"MIDI events when printing", kPrintMidi, {b.flags, b.options, 0x10, b.showHide, b.restMask}},
    };
    OpenMeasures(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the base for every row, or the bits of the rows before would pile up in the
        // result.
        SetState(kBase);
        // No row expects a mask of 0, so the check on PreferenceRestMask passes only if OK has
        // really written it.
        PreferenceRestMask = 0;
        CurrentDocument->header.modified = 0;
        RunShowHide([&](HWND dialog) {
            Press(dialog, c.control);
            Press(dialog, IDOK);
        });
        EXPECT_EQ(CurrentState(), c.after);
        EXPECT_EQ(PreferenceRestMask, c.after.restMask) << "new scores take the rest mask";
        EXPECT_TRUE(CurrentDocument->header.modified);

        // The next opening shows what was stored; OK at once stores it again.
        RunShowHide([&](HWND dialog) { Press(dialog, IDOK); });
        EXPECT_EQ(CurrentState(), c.after) << "reopened and confirmed unchanged";
    }
}

TEST_F(ViewDialogsTest, RestBoxesGiveTheWholeMask)
{
    struct Case {
        const char* name;
        bool check;
        uint8_t mask;
    };
    const Case cases[] = {{"every voice unchecked", false, 0xFF}, {"every voice checked", true, 0x00}};
    OpenMeasures(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetState(kBase);
        RunShowHide([&](HWND dialog) {
            SavePicture(dialog, L"d2-show-hide.png");
            // CheckDlgButton sets a box without sending the dialog a click, so the expected mask
            // comes out only if OK reads the boxes themselves. The mixed mask 0xEE at the start
            // differs from both results.
            for (int v = 0; v < 8; ++v)
                CheckDlgButton(dialog, kVoice1 + v, c.check ? BST_CHECKED : BST_UNCHECKED);
            Press(dialog, IDOK);
        });
        EXPECT_EQ(CurrentDocument->header.options, c.mask);
        EXPECT_EQ(PreferenceRestMask, c.mask);
    }
}

TEST_F(ViewDialogsTest, HiddenMidiEventsGreyThePrintingBox)
{
    OpenMeasures(8);
    SetState(kBase);
    // Must come after SetState, which sets the display byte to 0.
    PreferenceDisplay = 0x10;   // MIDI events are printed
    // Each value starts as the opposite of what is expected, so a script that did not run cannot
    // pass.
    bool enabledAtFirst = false, checkedAtFirst = false, enabledWhenHidden = true, checkedWhenHidden = true;
    RunShowHide([&](HWND dialog) {
        enabledAtFirst = IsWindowEnabled(GetDlgItem(dialog, kPrintMidi)) != 0;
        checkedAtFirst = Checked(dialog, kPrintMidi);
        Press(dialog, kMidiEvents);
        enabledWhenHidden = IsWindowEnabled(GetDlgItem(dialog, kPrintMidi)) != 0;
        checkedWhenHidden = Checked(dialog, kPrintMidi);
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(enabledAtFirst);
    EXPECT_TRUE(checkedAtFirst);
    EXPECT_FALSE(enabledWhenHidden);
    EXPECT_FALSE(checkedWhenHidden);
    EXPECT_EQ(PreferenceDisplay & 0x10, 0) << "not printed while hidden";

    bool greyedNextTime = false, enabledAgain = false;
    // The first OK stored the hidden flag, so the box must open greyed. Pressing the MIDI box
    // again frees it, and Cancel then drops that change.
    RunShowHide([&](HWND dialog) {
        greyedNextTime = IsWindowEnabled(GetDlgItem(dialog, kPrintMidi)) == 0;
        Press(dialog, kMidiEvents);
        enabledAgain = IsWindowEnabled(GetDlgItem(dialog, kPrintMidi)) != 0;
        Press(dialog, IDCANCEL);
    });
    EXPECT_TRUE(greyedNextTime);
    EXPECT_TRUE(enabledAgain);
    EXPECT_TRUE(CurrentDocument->header.flags & kScoreMidiObjectsHidden) << "Cancel keeps them hidden";
}

// Whether a point of the score window's own area (outside the pane: the page
// strip at its top) waits to be painted.
bool WindowAreaWaits(HWND window)
{
    // GetUpdateRgn copies into a region that already exists, so an empty one is made for it and
    // deleted below.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // FALSE keeps the window's background from being erased by the question, and asking does not
    // validate anything: the area still waits afterwards.
    const int kind = GetUpdateRgn(window, region, FALSE);
    // The region is looked into only when the call succeeded and something waits. The point is in
    // client coordinates, close to the top left corner.
    const bool waits = kind != NULLREGION && kind != ERROR && PtInRegion(region, 4, 2);
    DeleteObject(region);
    return waits;
}

TEST_F(ViewDialogsTest, OnlyARulerChangeRepaintsTheWholeScoreWindow)
{
    struct Case {
        const char* name;
        int control;
        bool whole;
    };
    const Case cases[] = {
        {"a rest box: the pane only", kVoice1 + 2, false},
        {"the rulers: the window with them", kRulers, true},
    };
    OpenMeasures(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateWindow(window_);
        // The script is only set up here and the dialog is started by hand below, so the waiting
        // area can be looked at as soon as it returns, before Pump lets the window paint.
        OnDialog(L"Show/Hide", [&](HWND dialog) {
            Press(dialog, c.control);
            UpdateWindow(window_);
            // Last step before OK: whatever the press or the open dialog left to be painted is
            // cleared, so that it is not taken for the repaint that OK asks for.
            ValidateRect(window_, nullptr);
            Press(dialog, IDOK);
        });
        RunShowHideDialog();
        // Without this check, a dialog that never met its script could pass the row that expects
        // no repaint.
        EXPECT_TRUE(g_scriptRan);
        EXPECT_EQ(WindowAreaWaits(window_), c.whole);
        // Lets the waiting paint happen before the next case begins.
        Pump(40);
    }
}

TEST_F(ViewDialogsTest, HiddenInitialClefAndTimeLeaveTheScore)
{
    OpenMeasures(8);
    SetState(kBase);
    const int before = DarkPixels(*Capture(window_));
    RunShowHide([&](HWND dialog) {
        Press(dialog, kInitialClef);
        Press(dialog, IDOK);
    });
    // The repaint comes through the message queue, so it has to be let through before the window
    // is captured.
    Pump(40);
    auto after = Capture(window_);
    after->SavePng(L"d2-score-without-initial-clefs.png");
    EXPECT_LT(DarkPixels(*after), before) << "the clefs and time signatures at the start are gone";

    // The same box pressed once more takes the setting back. The count must then match exactly,
    // not just rise.
    RunShowHide([&](HWND dialog) {
        Press(dialog, kInitialClef);
        Press(dialog, IDOK);
    });
    Pump(40);
    EXPECT_EQ(DarkPixels(*Capture(window_)), before) << "and come back";
}

// ---------------------------------------------------------------------------
// Spacing Defaults

TEST_F(ViewDialogsTest, SpacingDefaultsGoIntoTheScoreAndIntoNewScores)
{
    OpenMeasures(8);
    std::vector<std::wstring> shown;
    // Taken before the dialog, as OK is expected to lay the score out anew with the first spacing
    // value raised from 2 to 8.
    const int16_t widthBefore = GetMeasureStartWidth(0);
    RunSpacingDefaults([&](HWND dialog) {
        SavePicture(dialog, L"d2-spacing-defaults.png");
        // All eight fields are read before any is typed into, so the list holds the values the
        // dialog opened with, in the order of the expected list below.
        for (int id : {kStemLength, kThickness, kTieX, kTieY})
            shown.push_back(Text(dialog, id));
        for (int id : kSpacingFields)
            shown.push_back(Text(dialog, id));
        // The typed values lie within the fields' ranges, so none is corrected. All differ from
        // the values shown before and from each other, so a field that is skipped or swapped with
        // another is noticed.
        Type(dialog, kStemLength, L"9");
        Type(dialog, kThickness, L"150");
        Type(dialog, kTieX, L"1");
        Type(dialog, kTieY, L"5");
        Type(dialog, kSpacingFields[0], L"8");
        Type(dialog, kSpacingFields[1], L"3");
        Type(dialog, kSpacingFields[2], L"4");
        Type(dialog, kSpacingFields[3], L"6");
        Press(dialog, IDOK);
    });
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"7", L"100", L"0", L"3", L"2", L"2", L"2", L"2"}));
    const ScoreSettings& s = *CurrentSettings;
    EXPECT_EQ(s.beamStemLength, 9);
    EXPECT_EQ(s.beamThickness, 150);
    EXPECT_EQ(s.tieOffsetX, 1);
    EXPECT_EQ(s.tieOffsetY, 5);
    // The four values are copied into a vector because a plain array would be compared by its
    // address.
    EXPECT_EQ(std::vector<int16_t>(s.measureSpacing, s.measureSpacing + 4), (std::vector<int16_t>{8, 3, 4, 6}));
    EXPECT_TRUE(CurrentDocument->header.modified);
    EXPECT_GT(GetMeasureStartWidth(0), widthBefore) << "the layout takes the wider clef room";

    // A new score takes them.
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    // Read through CurrentSettings again and not through s, which was bound to the settings of the
    // score before.
    EXPECT_EQ(CurrentSettings->beamStemLength, 9);
    EXPECT_EQ(CurrentSettings->beamThickness, 150);
    EXPECT_EQ(CurrentSettings->tieOffsetX, 1);
    EXPECT_EQ(CurrentSettings->tieOffsetY, 5);
    EXPECT_EQ(std::vector<int16_t>(CurrentSettings->measureSpacing, CurrentSettings->measureSpacing + 4),
              (std::vector<int16_t>{8, 3, 4, 6}));
}

TEST_F(ViewDialogsTest, SpacingDefaultsFieldsKeepTheirRanges)
{
    struct Case {
        int field;
        const wchar_t* typed;
        const wchar_t* shown;
    };
    // A number beyond a limit turns into the limit: 17 becomes 16 for the stem length, 500 becomes
    // 400 and 0 becomes 1 for the thickness. A thickness of 10 stays here although OK would raise
    // it to 25.
    const Case cases[] = {
        {kStemLength, L"17", L"16"},
        {kThickness, L"10", L"10"},    // accepted while typing
        {kThickness, L"500", L"400"},
        {kThickness, L"0", L"1"},
        {kTieX, L"9", L"8"},
        {kTieY, L"12", L"8"},
        {kSpacingFields[0], L"12", L"8"},
        {kSpacingFields[3], L"9", L"8"},
    };
    OpenMeasures(8);
    std::vector<std::wstring> seen;
    RunSpacingDefaults([&](HWND dialog) {
        for (const Case& c : cases) {
            Type(dialog, c.field, c.typed);
            // Read directly after typing, which shows that the correction happens in the field and
            // does not wait for OK.
            seen.push_back(Text(dialog, c.field));
        }
        Press(dialog, IDCANCEL);
    });
    // Stops the test if rows are missing, since the loop below pairs the two lists by index.
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], cases[i].shown) << "row " << i;
    EXPECT_EQ(CurrentSettings->beamStemLength, 7) << "Cancel changes nothing";
    EXPECT_EQ(PreferenceSpacing.beamStemLength, savedSpacing_.beamStemLength);
}

TEST_F(ViewDialogsTest, ThinBeamIsMendedOnOkAndTheDialogWaits)
{
    OpenMeasures(8);
    bool stayed = false;
    std::wstring mended;
    int16_t thicknessWhileWaiting = 0;
    bool pictureDrawn = false;
    RunSpacingDefaults([&](HWND dialog) {
        // The picture of the measure spacing values is in its frame.
        HWND frame = GetDlgItem(dialog, kSpacingPicture);
        // Paints the dialog and its children at once, as the picture is copied from the screen and
        // would otherwise be missing if its paint were still waiting.
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        RECT rect;
        // Screen coordinates, which fit the device context of the whole screen used as the source
        // of the copy.
        GetWindowRect(frame, &rect);
        DibCanvas canvas(rect.right - rect.left, rect.bottom - rect.top);
        HDC screen = GetDC(nullptr);
        BitBlt(canvas.dc(), 0, 0, canvas.width(), canvas.height(), screen, rect.left, rect.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
        // GDI may hold drawing calls back in a batch. They have to be carried out before the
        // canvas pixels are read.
        GdiFlush();
        for (int y = 0; y < canvas.height() && !pictureDrawn; ++y)
            for (int x = 0; x < canvas.width() && !pictureDrawn; ++x) {
                const COLORREF c = canvas.Pixel(x, y);
                // One clearly blue pixel is enough, and both loops end at it.
                pictureDrawn = GetBValue(c) > 150 && GetRValue(c) < 60 && GetGValue(c) < 60;
            }

        Type(dialog, kThickness, L"10");
        // The first OK finds 10 too thin, puts 25 into the field and keeps the dialog open. The
        // script looks at the field and the score in this state, and only the second OK stores the
        // value and closes.
        Press(dialog, IDOK);
        stayed = IsWindowVisible(dialog) != 0;
        mended = Text(dialog, kThickness);
        thicknessWhileWaiting = CurrentSettings->beamThickness;
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(pictureDrawn) << "the blue measures of the picture";
    EXPECT_TRUE(stayed);
    EXPECT_EQ(mended, L"25");
    EXPECT_EQ(thicknessWhileWaiting, 100) << "nothing is stored before the second OK";
    EXPECT_EQ(CurrentSettings->beamThickness, 25);
    EXPECT_EQ(PreferenceSpacing.beamThickness, 25);
}

// Choose Tuplet (the Notes palette)

TEST_F(ViewDialogsTest, ChooseTupletShowsKeepsInRangeAndStoresTheRatio)
{
    constexpr int kNotes = 1420;
    constexpr int kTimeOf = 1421;
    // Not among the preferences the fixture saves, so the test puts it back itself at its end.
    const uint16_t saved = EntryTupletRatio;
    // The upper four bits hold the notes and the lower four the time they take: 0x32 is 3 in the
    // time of 2, which the two fields must show.
    EntryTupletRatio = 0x32;
    std::wstring notes, timeOf;
    std::vector<std::wstring> clamped;
    Run(L"Choose Tuplet", [] { RunChooseTupletDialog(); }, [&](HWND dialog) {
        SavePicture(dialog, L"d2-choose-tuplet.png");
        notes = Text(dialog, kNotes);
        timeOf = Text(dialog, kTimeOf);
        // Both numbers have to fit into four bits, so 16 is brought down to 15, and 0 is raised to
        // 1.
        for (int field : {kNotes, kTimeOf})
            for (const wchar_t* typed : {L"0", L"16"}) {
                Type(dialog, field, typed);
                clamped.push_back(Text(dialog, field));
            }
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(notes, L"3");
    EXPECT_EQ(timeOf, L"2");
    EXPECT_EQ(clamped, (std::vector<std::wstring>{L"1", L"15", L"1", L"15"}));
    EXPECT_EQ(EntryTupletRatio, 0x32) << "Cancel keeps the ratio";

    int result = 0;
    // This time the return value is kept: 1 tells that OK was pressed. Typing 5 and 4 gives 5 * 16
    // + 4 = 0x54.
    Run(L"Choose Tuplet", [&] { result = RunChooseTupletDialog(); }, [&](HWND dialog) {
        Type(dialog, kNotes, L"5");
        Type(dialog, kTimeOf, L"4");
        Press(dialog, IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(EntryTupletRatio, 0x54);
    EntryTupletRatio = saved;
}

} // namespace

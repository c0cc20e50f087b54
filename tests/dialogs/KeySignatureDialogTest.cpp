// Measures > Key Signature as a user meets it: the real dialog opened by the
// menu command on a laid-out score, its key list moved with the arrow keys,
// its boxes clicked, and the key records, first-system keys, barlines and
// notes read back after OK, after Undo and after Cancel.
#include "MeasureDialogFixture.h"

#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/NoteRules.h"
#include "render/Render.h"
#include "resources/ResourceIds.h"

using namespace measure_dialogs;

namespace {

// The ids from here to kNoBarline are how the tests reach a control: Text, Checked, Press and
// GetDlgItem take them, so they must equal the ids in the dialog's resource.
constexpr int kKeyList = 1240;
constexpr int kMajorName = 1241;
constexpr int kMinorName = 1242;
constexpr int kThisStaff = 1243;
constexpr int kDeleteKey = 1244;
constexpr int kMoveNotes = 1245;
constexpr int kUp = 1246;
constexpr int kDown = 1247;
constexpr int kIgnoreTransposition = 1248;
constexpr int kMoveEndings = 1249;
constexpr int kNoBarline = 2616;

// Keys are numbered 0 for C, 1 to 7 for one to seven flats and 8 to 14 for one to seven sharps.
// Three sharps are therefore 7 + 3 = 10, and the 3 used further down is three flats, Eb major.
constexpr int kKeyA = 10;   // three sharps
constexpr int kKeyD = 9;

// The key records of a staff row in a measure.
std::vector<int> KeysAt(int measure, int staff, int row = 0)
{
    // Byte 4 of a key record packs staff and row together, so it is compared with StaffRowByte and
    // not with the bare staff number; byte 5 holds the key. An empty result means the measure has
    // no key change there. A doubled record would give two elements and fail the comparisons with
    // a one-element vector.
    std::vector<int> keys;
    ForEachLive(DocumentMeasure(measure), [&](const uint8_t* record) {
        if (EventKind(record) == KindKey && record[4] == StaffRowByte(staff, row))
            keys.push_back(record[5]);
    });
    return keys;
}

int FirstSystemKey(int staff, int row = 0)
{
    // A key in force from the first measure is kept in the first system's staff entry and not in a
    // key record, so KeysAt cannot see it. A missing entry gives -1, which is outside the key
    // numbers 0 to 14 and so cannot pass for C major.
    SystemStaffEntry* entry = FindRowEntry(GetSystemNode(0), static_cast<uint8_t>(staff), static_cast<uint8_t>(row));
    return entry ? entry->key : -1;
}

std::vector<int> PitchesOf(int measure, int staff)
{
    // Pitches come in record order and from whatever row of the staff they stand in, so two
    // readings of one measure can be compared element by element.
    std::vector<int> pitches;
    ForEachLive(DocumentMeasure(measure), [&](const uint8_t* record) {
        if (EventKind(record) == KindNote && EventStaff(record) == staff)
            pitches.push_back(NotePitch(record));
    });
    return pitches;
}

std::vector<int> Shifted(std::vector<int> pitches, int by)
{
    // The vector is a copy, so the caller's list stays as it was and can be compared again after
    // Undo.
    for (int& pitch : pitches)
        pitch += by;
    return pitches;
}

bool Enabled(HWND dialog, int control)
{
    return IsWindowEnabled(GetDlgItem(dialog, control)) != 0;
}

// Dark pixels of a control as it shows on the screen.
int DarkPixels(HWND control)
{
    // Invalidating and updating in one call paints the control before RedrawWindow returns, so the
    // count does not depend on a paint message still waiting.
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The display shows what was drawn a moment later.
    GdiFlush();
    dialog_watch::Pump(100);
    RECT rect;
    GetWindowRect(control, &rect);
    DibCanvas canvas(rect.right - rect.left, rect.bottom - rect.top);
    // The pixels come from the screen because GetWindowRect answers in screen coordinates.
    // Anything lying over the control would be counted too, so the dialog has to be in front.
    HDC screen = GetDC(nullptr);
    BitBlt(canvas.dc(), 0, 0, canvas.width(), canvas.height(), screen, rect.left, rect.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    // GDI may hold drawing calls back in a batch; the flush completes the copy before the canvas
    // is read pixel by pixel.
    GdiFlush();
    int dark = 0;
    // Two pixels on each side are left out so that the control's border does not count as drawing.
    for (int y = 2; y < canvas.height() - 2; ++y)
        for (int x = 2; x < canvas.width() - 2; ++x) {
            const COLORREF pixel = canvas.Pixel(x, y);
            // The three channels are added up: a grey of 60 gives 180 and counts as dark, a grey
            // of 70 gives 210 and does not.
            if (GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) < 200)
                ++dark;
        }
    return dark;
}

// Gives each test a score of 20 measures, default dialog choices and a cleared modified flag.
// RunKey drives the dialog with any script, and Apply builds on it for the usual case of range,
// key, boxes and OK.
class KeySignatureDialogTest : public MeasureDialogsTest {
protected:
    void SetUp() override
    {
        MeasureDialogsTest::SetUp();
        // The choices are global and outlive the dialog, so without this reset a test would open
        // with the boxes and key left by the one before it.
        KeySignatureSettings = KeySignatureChoices{};
        NewScoreWizardFlag = 0;
        OpenMeasures(20);
        // Cleared after the score is opened, so that a flag found set later comes from the
        // dialog's work.
        CurrentDocument->header.modified = 0;
    }
    void TearDown() override
    {
        // A wizard test that stops halfway would leave the flag set; clearing it here keeps later
        // tests from being taken for wizard runs.
        NewScoreWizardFlag = 0;
        MeasureDialogsTest::TearDown();
    }

    // Opens the dialog through the Measures menu.
    void RunKey(std::function<void(HWND)> script)
    {
        // The script belongs to the dialog with this title. The command id goes in the low word
        // with a zero high word, the form in which Windows reports a menu choice.
        Run(L"Set Key Signature", [] { FrameCommand(MAKEWPARAM(IDM_MEASURES_KEY_SIGNATURE, 0), 0); },
            std::move(script));
    }

    static void SelectKey(HWND dialog, int key)
    {
        // The list runs from seven sharps at the top through C in the middle to seven flats at the
        // bottom. C (0) is item 7, Eb (3) is item 10, D (9) is item 5 and A (10) is item 4.
        const int item = key <= 7 ? key + 7 : 14 - key;
        // LB_SETCURSEL moves the selection without sending the dialog an LBN_SELCHANGE, so the
        // pending repaint is forced right after it, before the script goes on.
        SendDlgItemMessageW(dialog, kKeyList, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
        UpdateWindow(GetDlgItem(dialog, kKeyList));
    }

    // Sets the key over the numbers first..last with the boxes given checked.
    void Apply(const wchar_t* first, const wchar_t* last, int key, std::vector<int> boxes = {})
    {
        // Press clicks a box, which toggles it. The boxes end up checked only if they were clear
        // when the dialog opened, and since choices are remembered between runs, callers that loop
        // over cases reset KeySignatureSettings or avoid pressing the same box twice.
        RunKey([&](HWND dialog) {
            Type(dialog, kRangeFirstField, first);
            Type(dialog, kRangeLastField, last);
            SelectKey(dialog, key);
            for (int box : boxes)
                Press(dialog, box);
            Press(dialog, IDOK);
        });
    }
};

// ---------------------------------------------------------------------------
// The dialog as it opens, its list and its names

TEST_F(KeySignatureDialogTest, MenuOpensTheDialogAndArrowKeysMoveThroughTheKeys)
{
    // An arbitrary topic to recognise later: the dialog must show its own topic while open and put
    // the 5 back when it closes.
    HelpContext = 5;
    // Measure indexes count from 0 and the dialog's numbers from 1, so index 3 has to appear as
    // "4" in both range fields.
    SetCaret(3);
    uint32_t topic = 0;
    std::wstring first, last, major, minor, startTip;
    std::vector<std::pair<std::wstring, std::wstring>> names;
    int darkC = 0, darkThreeSharps = 0;
    RunKey([&](HWND dialog) {
        topic = HelpContext;
        first = Text(dialog, kRangeFirstField);
        last = Text(dialog, kRangeLastField);
        HWND list = GetDlgItem(dialog, kKeyList);
        darkC = DarkPixels(list);
        names.emplace_back(Text(dialog, kMajorName), Text(dialog, kMinorName));
        // Three steps up go from C through G and D to A, then four steps down go back through D, G
        // and C to F. With the names read at the start this makes eight pairs.
        for (WPARAM key : {VK_UP, VK_UP, VK_UP, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}) {
            SendMessageW(list, WM_KEYDOWN, key, 0);
            UpdateWindow(list);
            names.emplace_back(Text(dialog, kMajorName), Text(dialog, kMinorName));
            // Four pairs are the opening one and three steps up, so the list stands on A major
            // here and its picture can be held against the one taken on C.
            if (names.size() == 4)
                darkThreeSharps = DarkPixels(list);
        }
        // From F, three steps up pass C and G and stop on D major, which is the key the saved
        // picture shows.
        SendMessageW(list, WM_KEYDOWN, VK_UP, 0);
        SendMessageW(list, WM_KEYDOWN, VK_UP, 0);
        SendMessageW(list, WM_KEYDOWN, VK_UP, 0);
        UpdateWindow(list);
        SavePicture(dialog, L"c-key-signature.png");
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(topic, 228u);
    EXPECT_EQ(HelpContext, 5u);
    EXPECT_EQ(first, L"4");
    EXPECT_EQ(last, L"4");
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"C Major", L"A Minor"},  {L"G Major", L"E Minor"},   {L"D Major", L"B Minor"},
        {L"A Major", L"F# Minor"}, {L"D Major", L"B Minor"},   {L"G Major", L"E Minor"},
        {L"C Major", L"A Minor"},  {L"F Major", L"D Minor"},
    };
    EXPECT_EQ(names, expected);
    // The margin of 20 pixels keeps small differences in drawing from passing for sharps.
    EXPECT_GT(darkThreeSharps, darkC + 20) << "three sharps drawn beside the clef";
    EXPECT_EQ(KeySignatureSettings.key, 0) << "Cancel brings back the key the dialog opened with";
    EXPECT_FALSE(CurrentDocument->header.modified);
    for (int m = 0; m < 20; ++m)
        EXPECT_TRUE(KeysAt(m, 0).empty()) << "measure " << m;
    // The tooltips' texts stand in the program's strings.
    wchar_t text[300] = L"";
    LoadStringW(GetModuleHandleW(nullptr), 30008, text, 300);
    EXPECT_STREQ(text, L"Set End Measure to Last Measure of Score.");
    LoadStringW(GetModuleHandleW(nullptr), 30009, text, 300);
    // A search backwards from position 0 can match only at the start, so this tests the beginning
    // of the text and leaves the rest open.
    EXPECT_EQ(std::wstring(text).rfind(L"Override staff playback keys", 0), 0u);
}

// ---------------------------------------------------------------------------
// The change in the score

TEST_F(KeySignatureDialogTest, AKeyOverARangePutsTheFormerKeyBackWithDoubleBarlines)
{
    struct Case {
        const char* name;
        std::vector<int> boxes;
        bool barlines;
    };
    const Case cases[] = {
        {"with double barlines", {}, true},
        {"No double barline", {kNoBarline}, false},
    };
    // Taken from the measure before the range but also used for the last measure of the range, so
    // the test relies on both having the same barline in the fresh score.
    const uint8_t barlineBefore = DocumentMeasure(3)->attr.rightBarline;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Numbers 5 to 8 are indexes 4 to 7. The new key belongs at index 4 and the former key at
        // index 8, the first measure after the range.
        Apply(L"5", L"8", kKeyA, c.boxes);
        for (int staff = 0; staff < 2; ++staff) {
            EXPECT_EQ(KeysAt(4, staff), (std::vector<int>{kKeyA})) << "A major at measure 5, staff " << staff;
            EXPECT_EQ(KeysAt(8, staff), (std::vector<int>{0})) << "C major again at measure 9, staff " << staff;
            for (int m : {3, 5, 6, 7, 9})
                EXPECT_TRUE(KeysAt(m, staff).empty()) << "measure index " << m;
        }
        // The value 6 is the double barline. It closes the measure before the change and the last
        // measure of the range, the two places where the key changes.
        EXPECT_EQ(DocumentMeasure(3)->attr.rightBarline, c.barlines ? 6 : barlineBefore) << "end of measure 4";
        EXPECT_EQ(DocumentMeasure(7)->attr.rightBarline, c.barlines ? 6 : barlineBefore) << "end of measure 8";
        EXPECT_NE(DocumentMeasure(4)->attr.rightBarline, 6);
        EXPECT_EQ(CurrentSelection->firstMeasure, 4);
        EXPECT_EQ(CurrentSelection->lastMeasure, 7);
        EXPECT_TRUE(KeyRangeMarked(*CurrentSelection));
        EXPECT_TRUE(CurrentDocument->header.modified);
        // Asserted and not just expected, because the UndoRedo below has a meaning only when an
        // undo is held.
        ASSERT_TRUE(CurrentUndo->holdsUndo);
        EXPECT_EQ(CurrentUndo->savedSelection.undoOperation, 8) << "Change Key Signature";
        // Undoing also restores the score for the next case, which needs the same barlines and no
        // key records to begin with.
        UndoRedo();
        for (int m = 0; m < 20; ++m)
            EXPECT_TRUE(KeysAt(m, 0).empty()) << "undone: measure index " << m;
        EXPECT_EQ(DocumentMeasure(3)->attr.rightBarline, barlineBefore);
        EXPECT_EQ(DocumentMeasure(7)->attr.rightBarline, barlineBefore);
    }
}

TEST_F(KeySignatureDialogTest, FromTheFirstMeasureTheFirstSystemChangesAndUndoPutsItBack)
{
    const std::vector<int> before = PitchesOf(1, 0);
    const uint8_t lastBarline = DocumentMeasure(1)->attr.rightBarline;
    // The range starts at index 0, where no earlier measure exists, so the key goes into the
    // system entries of both staves. Index 1, whose pitches were read above, lies inside the
    // range.
    Apply(L"1", L"2", kKeyD, {kMoveNotes, kUp});
    EXPECT_EQ(FirstSystemKey(0), kKeyD);
    EXPECT_EQ(FirstSystemKey(1), kKeyD);
    EXPECT_TRUE(KeysAt(0, 0).empty()) << "the first measure's key lives in the system";
    EXPECT_EQ(KeysAt(2, 0), (std::vector<int>{0})) << "C major again at measure 3";
    // From C up to D is two semitones, so each pitch in the measure must be exactly 2 higher.
    EXPECT_EQ(PitchesOf(1, 0), Shifted(before, 2)) << "notes move up to D";
    EXPECT_EQ(DocumentMeasure(1)->attr.rightBarline, 6);

    ASSERT_TRUE(CurrentUndo->holdsUndo);
    UndoRedo();
    EXPECT_EQ(FirstSystemKey(0), 0);
    EXPECT_EQ(FirstSystemKey(1), 0);
    EXPECT_TRUE(KeysAt(2, 0).empty());
    EXPECT_EQ(PitchesOf(1, 0), before);
    EXPECT_EQ(DocumentMeasure(1)->attr.rightBarline, lastBarline);
}

TEST_F(KeySignatureDialogTest, NotesMoveUpOrDownToTheNewTonicOnlyWhenAsked)
{
    struct Case {
        const char* name;
        std::vector<int> boxes;
        int shift;
    };
    // D lies 2 semitones above C, and the D below lies an octave lower still: 2 - 12 = -10.
    const Case cases[] = {
        {"not moved", {}, 0},
        {"up to D", {kMoveNotes, kUp}, 2},
        {"down to D", {kMoveNotes, kDown}, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset the third case would find "Move notes" still checked from the second,
        // and pressing it would switch it off.
        KeySignatureSettings = KeySignatureChoices{};
        // Index 5 is measure 6, in the middle of the range, and index 8 is measure 9, just past
        // it. The second reading shows that the shift stops at the end of the range.
        const std::vector<int> inside = PitchesOf(5, 1);
        const std::vector<int> after = PitchesOf(8, 1);
        Apply(L"5", L"8", kKeyD, c.boxes);
        EXPECT_EQ(PitchesOf(5, 1), Shifted(inside, c.shift));
        EXPECT_EQ(PitchesOf(8, 1), after) << "after the range";
        UndoRedo();
        EXPECT_EQ(PitchesOf(5, 1), inside) << "undone";
    }
}

TEST_F(KeySignatureDialogTest, TransposingStavesGetTheirWrittenKeyUnlessIgnored)
{
    struct Case {
        const char* name;
        std::vector<int> boxes;
        int trumpetKey;
    };
    const Case cases[] = {
        {"B-flat trumpet written in D", {}, kKeyD},
        {"ignored: C everywhere", {kIgnoreTransposition}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeySignatureSettings = KeySignatureChoices{};
        // The staff sounds two semitones lower than written, so to sound in C it must be written
        // two semitones higher, in D: key 0 becomes key 9.
        CurrentStaves[1].transpose = -2;
        Apply(L"5", L"5", 0, c.boxes);
        // C was already in force, yet choosing it still writes a key record at the measure.
        EXPECT_EQ(KeysAt(4, 0), (std::vector<int>{0}));
        EXPECT_EQ(KeysAt(4, 1), (std::vector<int>{c.trumpetKey}));
        UndoRedo();
    }
}

TEST_F(KeySignatureDialogTest, PercussionRowsWithALoadedDrumMapKeepTheirKey)
{
    // One zeroed map is enough, since the cases turn on whether a staff's index points into the
    // table. With a count of 1, index 0 names a loaded map and index 3 does not.
    DrumMap map{};
    HGLOBAL savedTable = DrumMapTable;
    const int16_t savedCount = DrumMapCount;
    DrumMapTable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof map);
    DrumMapCount = 1;
    struct Case {
        const char* name;
        int8_t drumMap;
        bool changed;
    };
    const Case cases[] = {{"map loaded", 0, false}, {"index names no loaded map", 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A percussion staff: its clef at the start of the score and of the first system.
        CurrentStaves[1].clef[0] = kPercussionClef;
        FindRowEntry(GetSystemNode(0), 1, 0)->clef = kPercussionClef;
        CurrentStaves[1].drumMap = c.drumMap;
        Apply(L"5", L"8", kKeyA);
        EXPECT_EQ(KeysAt(4, 0), (std::vector<int>{kKeyA}));
        // An untouched percussion staff has no key record at measure 5, so an empty list stands
        // for "not changed".
        EXPECT_EQ(KeysAt(4, 1).empty(), !c.changed);
        UndoRedo();
    }
    // Freed while DrumMapTable still holds the test's own handle; restoring the saved handle first
    // would free the program's table and leak this one.
    GlobalFree(DrumMapTable);
    DrumMapTable = savedTable;
    DrumMapCount = savedCount;
}

TEST_F(KeySignatureDialogTest, JustThisStaffAndJustDeleteTheKey)
{
    // The second argument puts the caret on staff 1, the staff that "Just this staff" then refers
    // to.
    SetCaret(0, 1);
    Apply(L"5", L"8", kKeyA, {kThisStaff});
    EXPECT_TRUE(KeysAt(4, 0).empty()) << "only the caret's staff";
    EXPECT_EQ(KeysAt(4, 1), (std::vector<int>{kKeyA}));

    // Delete: the chosen item does not matter.
    Apply(L"5", L"5", 3, {kDeleteKey});
    EXPECT_TRUE(KeysAt(4, 1).empty()) << "the key change at measure 5 is gone";
    // A deletion leaves 0xFFFF in the remembered key, which is no item of the list, so the next
    // opening has to fall back on C.
    EXPECT_EQ(KeySignatureSettings.key, 0xFFFF);

    // The next run after a deletion starts on C and keeps "Just this staff".
    std::wstring major;
    // Both start at the opposite of what is expected, so a script that never ran would fail the
    // test.
    bool thisStaff = false, deleteBox = true;
    RunKey([&](HWND dialog) {
        UpdateWindow(GetDlgItem(dialog, kKeyList));
        major = Text(dialog, kMajorName);
        thisStaff = Checked(dialog, kThisStaff);
        deleteBox = Checked(dialog, kDeleteKey);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(major, L"C Major");
    EXPECT_TRUE(thisStaff);
    EXPECT_FALSE(deleteBox) << "Just delete starts unchecked every time";
}

// ---------------------------------------------------------------------------
// Remembered values, the boxes, the range fields

TEST_F(KeySignatureDialogTest, ChoicesAreRememberedForTheNextRun)
{
    // Collects four answers: endings disabled at the start, enabled once "Move notes" is on, then
    // disabled and also unchecked after it goes off.
    std::vector<bool> endingsEnabled;
    RunKey([&](HWND dialog) {
        endingsEnabled.push_back(Enabled(dialog, kMoveEndings));
        Press(dialog, kMoveNotes);
        endingsEnabled.push_back(Enabled(dialog, kMoveEndings));
        Press(dialog, kMoveEndings);
        Press(dialog, kMoveNotes);   // off again: endings unchecked and disabled
        endingsEnabled.push_back(Enabled(dialog, kMoveEndings));
        endingsEnabled.push_back(Checked(dialog, kMoveEndings));
        // The endings box was cleared along with "Move notes", so both must be pressed again
        // before OK for them to be remembered.
        Press(dialog, kMoveNotes);
        Press(dialog, kMoveEndings);
        Press(dialog, kDown);
        Press(dialog, kIgnoreTransposition);
        Press(dialog, kThisStaff);
        SelectKey(dialog, 3);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(endingsEnabled, (std::vector<bool>{false, true, false, false}));
    struct Shown {
        bool moveNotes, up, down, endings, ignore, thisStaff;
        std::wstring major;
    } shown{};
    RunKey([&](HWND dialog) {
        UpdateWindow(GetDlgItem(dialog, kKeyList));
        shown = {Checked(dialog, kMoveNotes), Checked(dialog, kUp),     Checked(dialog, kDown),
                 Checked(dialog, kMoveEndings), Checked(dialog, kIgnoreTransposition), Checked(dialog, kThisStaff),
                 Text(dialog, kMajorName)};
        Press(dialog, IDCANCEL);
    });
    EXPECT_TRUE(shown.moveNotes);
    EXPECT_FALSE(shown.up);
    EXPECT_TRUE(shown.down);
    EXPECT_TRUE(shown.endings);
    EXPECT_TRUE(shown.ignore);
    EXPECT_TRUE(shown.thisStaff);
    EXPECT_EQ(shown.major, L"Eb Major");
    // Down is kept as -1, and the Cancel of the second run leaves the stored value alone.
    EXPECT_EQ(KeySignatureSettings.direction, -1);
}

TEST_F(KeySignatureDialogTest, OutOfRangeMeasureNumbersAreCorrectedInPlace)
{
    struct Case {
        const char* name;
        const wchar_t* first;
        const wchar_t* last;
        const wchar_t* firstShown;
        const wchar_t* lastShown;
    };
    const Case cases[] = {
        {"beyond the score", L"99", L"99", L"20", L"20"},
        {"zero", L"0", L"3", L"1", L"3"},
        {"a dash reads as zero", L"-", L"2", L"1", L"2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring firstShown, lastShown;
        // The fields are read before any button is pressed, so the correction has to come from the
        // typing itself and not from OK.
        RunKey([&](HWND dialog) {
            Type(dialog, kRangeFirstField, c.first);
            Type(dialog, kRangeLastField, c.last);
            firstShown = Text(dialog, kRangeFirstField);
            lastShown = Text(dialog, kRangeLastField);
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(firstShown, c.firstShown);
        EXPECT_EQ(lastShown, c.lastShown);
    }
    // A last number below the first is corrected at OK; the dialog stays.
    bool stayed = false;
    std::wstring corrected;
    RunKey([&](HWND dialog) {
        Type(dialog, kRangeFirstField, L"6");
        Type(dialog, kRangeLastField, L"2");
        SelectKey(dialog, kKeyA);
        // The first OK finds 2 below 6, raises the last number to 6 and keeps the dialog open; the
        // second OK then applies the key to measure 6 alone, with C again at measure 7.
        Press(dialog, IDOK);
        stayed = IsWindow(dialog) && IsWindowVisible(dialog);
        corrected = Text(dialog, kRangeLastField);
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(corrected, L"6");
    EXPECT_EQ(KeysAt(5, 0), (std::vector<int>{kKeyA}));
    EXPECT_EQ(KeysAt(6, 0), (std::vector<int>{0}));
}

// ---------------------------------------------------------------------------
// The New Score wizard

TEST_F(KeySignatureDialogTest, TheWizardGoesOnToTheMeterAndCancelEndsIt)
{
    // OK: the Time Signature dialog follows, then Text Elements.
    NewScoreWizardFlag = 1;
    SetCaret(0);
    std::vector<std::wstring> seen;
    // Each script registers the watcher for the next dialog before it closes its own, so the
    // watcher is in place when that dialog appears.
    OnDialog(L"Set Key Signature", [&](HWND dialog) {
        seen.push_back(L"key");
        dialog_watch::OnDialog(
            L"Time Signature",
            [&](HWND time) {
                seen.push_back(L"time");
                dialog_watch::OnDialog(
                    L"Text Elements",
                    [&](HWND text) {
                        seen.push_back(L"text");
                        // Posted and not sent, so the script returns first and the dialog closes
                        // from its own message loop.
                        PostMessageW(text, WM_COMMAND, IDCANCEL, 0);
                    },
                    40);
                PostMessageW(time, WM_COMMAND, IDOK, 0);
            },
            40);
        SelectKey(dialog, kKeyD);
        Press(dialog, IDOK);
    });
    RunKeySignatureDialog();
    Pump(50);
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"key", L"time", L"text"}));
    EXPECT_EQ(NewScoreWizardFlag, 0);
    EXPECT_EQ(FirstSystemKey(0), kKeyD);

    // Cancel: nothing follows and the wizard ends.
    NewScoreWizardFlag = 1;
    seen.clear();
    Run(L"Set Key Signature", [] { RunKeySignatureDialog(); }, [&](HWND dialog) {
        // Not expected to fire. If the wizard did go on, this would note the dialog and close it,
        // so the test would fail instead of waiting for a click.
        dialog_watch::OnDialog(L"Time Signature", [&](HWND time) {
            seen.push_back(L"time");
            PostMessageW(time, WM_COMMAND, IDCANCEL, 0);
        }, 40);
        Press(dialog, IDCANCEL);
    });
    // Gives a dialog that opens late the time to appear before the list is declared empty.
    Pump(100);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(NewScoreWizardFlag, 0);
}

} // namespace

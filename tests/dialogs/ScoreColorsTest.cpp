// Change Score Colors as a user meets it: the real dialog on a score with
// notes, rests, beams, ties and symbols of several voices, driven by clicks
// on its radio buttons, staff list and colour palette; what OK writes into
// the score's colour settings and events, what Cancel leaves, and the
// preview's pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "../model/RecordBuilder.h"
#include "DialogDriver.h"
#include "dialogs/CustomControls.h"
#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "model/EventTypes.h"
#include "model/ScoreModel.h"

namespace {

using namespace driver;

const wchar_t kCaption[] = L"Change Score Colors";
// The radio buttons have consecutive ids from 2510 to 2520, and the staff row test walks that
// whole range.
constexpr int kVoice1Radio = 2510, kVoice3Radio = 2512, kBackgroundRadio = 2520;
constexpr int kStaffList = 2521, kColourButton = 2522, kPreview = 2523, kPrefsButton = 2525;

// Sixteen different colours, so a pixel read from the preview names exactly one index. Index 1,
// the background, is 250 and not 255, which keeps it apart from plain white.
const COLORREF kCustom[16] = {
    RGB(0, 0, 0),     RGB(250, 250, 250), RGB(200, 0, 0),   RGB(0, 160, 0),   RGB(0, 0, 200),   RGB(200, 200, 0),
    RGB(200, 0, 200), RGB(0, 200, 200),   RGB(120, 60, 0),  RGB(60, 0, 120),  RGB(0, 120, 60),  RGB(255, 128, 0),
    RGB(128, 255, 0), RGB(0, 128, 255),   RGB(255, 0, 128), RGB(90, 90, 90)};

// Every event starts in this colour index, which no choice of the test uses.
constexpr uint8_t kUntouched = 14;

// Sets up a score whose events all carry the same colour index, so any stamping shows. The tests
// rely on this layout of the choice bytes: 4 for symbols, 5 for the background, 6 to 13 for voices
// 1 to 8, and from 14 on one byte for each staff row.
class ScoreColors : public OpenScoreFixture {
protected:
    ColorSettings before{};
    // The preferences are shared by the whole process and some tests overwrite them, so TearDown
    // puts them back.
    ColorSettings savedPreferences{};
    // The Color palette panel, open: it repaints when the custom colours change.
    HWND colourPanel = nullptr;
    WindowEntry savedPanelEntry{};

    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        // Done before any dialog opens, because a dialog normally cannot be created while its
        // template names an unregistered window class.
        RegisterCustomControlClasses();
        // The first staff has two rows and the second one, which makes three entries in the
        // dialog's staff list.
        SetStaves({2, 1});
        wcscpy(CurrentStaves[0].name, L"Piano");
        ColorSettings& colours = *CurrentColors;
        // Voices, symbols and staff rows all start at index 0, so any other value found in those
        // bytes later was put there by the dialog.
        memset(colours.choice, 0, sizeof colours.choice);
        colours.choice[3] = 3;      // inactive voices
        colours.choice[5] = 1;      // background
        memcpy(colours.custom, kCustom, sizeof kCustom);
        ASSERT_EQ(EnsureMeasure(1), 1);
        // Voice 3 (2) in both measures, voice 1 (0) beside it, and symbols.
        Add("voice 1 note", RecordBuilder(KindNote, 3).Voice(0).Staff(0).Time(0).X(20), 0);
        Add("voice 3 note", RecordBuilder(KindNote, 3).Voice(2).Staff(0).Time(0).X(20), 0);
        Add("voice 3 rest", RecordBuilder(KindRest, 3).Voice(2).Staff(0).Time(240).X(40), 0);
        Add("voice 3 raw note", RecordBuilder(KindRawNote, 3).Voice(2).Staff(1).Time(0).X(20), 1);
        Add("voice 3 beam", RecordBuilder(KindBeamGroup, 2).Voice(2).Staff(0).Time(0).X(20), 1);
        Add("voice 3 tie", RecordBuilder(KindTie).Voice(2).Staff(0).Time(0).X(20), 1);
        // This tab note and the deleted note below belong to voice 3 too, but a colour picked for
        // that voice must pass them by.
        Add("voice 3 tab note", RecordBuilder(KindTabNote, 3).Voice(2).Staff(1).Time(480).X(60), 1);
        Add("deleted voice 3 note", RecordBuilder(KindNote, 3).Voice(2).Staff(0).Time(480).X(60).Flags(kEventDeleted), 1);
        Add("mark", RecordBuilder(KindMark, 1).Staff(0).Time(0).X(20), 0);
        Add("lyric", RecordBuilder(KindLyric).Staff(0).Time(0).X(20), 1);
        Add("chord symbol", RecordBuilder(KindChordSymbol).Staff(0).Time(240).X(40), 1);
        Add("clef", RecordBuilder(KindClef, 1).Staff(1).Time(0).X(4), 1);
        // The snapshot is taken once the colours are final. The modified mark is cleared after the
        // events are added, so a test sees only what the dialog does to it.
        before = *CurrentColors;
        CurrentDocument->header.modified = 0;
        savedPreferences = PreferenceColors;
        WNDCLASSW panelClass{};
        panelClass.lpfnWndProc = DefWindowProcW;
        panelClass.hInstance = GetModuleHandleW(nullptr);
        panelClass.lpszClassName = L"ColourPanelStandIn";
        // The class stays registered between tests. A later registration then fails harmlessly,
        // and the window is created from the existing class.
        RegisterClassW(&panelClass);
        colourPanel = CreateWindowExW(0, L"ColourPanelStandIn", L"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
        savedPanelEntry = WindowTable[kColorPanelWindow];
        // The table entry is marked open and given this window, so code that looks the panel up in
        // the table finds it.
        WindowTable[kColorPanelWindow].open = 1;
        WindowTable[kColorPanelWindow].window = colourPanel;
        // The first paint happens now, and DefWindowProc validates the window in handling it. An
        // update region found after the dialog therefore comes from the dialog's run.
        UpdateWindow(colourPanel);
    }

    void TearDown() override
    {
        StopWatching();
        PreferenceColors = savedPreferences;
        // Restored before the window is destroyed, so the table never holds a dead handle.
        WindowTable[kColorPanelWindow] = savedPanelEntry;
        DestroyWindow(colourPanel);
        OpenScoreFixture::TearDown();
    }

    // Works on a copy because the record is passed as const. Byte 8 is the colour that Colour()
    // reads back: an event that was not stamped still reports 14.
    void Add(const char* what, const RecordBuilder& record, int16_t measure)
    {
        RecordBuilder copy = record;
        copy.Byte(8, kUntouched);
        ASSERT_NE(copy.AddTo(measure), nullptr) << what;
    }

    // Events move as others are inserted: they are found again by kind,
    // voice and time once all are in.
    uint8_t Colour(const char* what)
    {
        // Each row repeats the measure, kind, voice and time given in SetUp, and the two lists
        // must be kept in step. Symbols added without a voice are looked up under voice 0.
        const struct {
            const char* what;
            int16_t measure;
            uint8_t kind, voice;
            uint16_t time;
            bool deleted;
        } where[] = {
            {"voice 1 note", 0, KindNote, 0, 0, false},        {"voice 3 note", 0, KindNote, 2, 0, false},
            {"voice 3 rest", 0, KindRest, 2, 240, false},      {"voice 3 raw note", 1, KindRawNote, 2, 0, false},
            {"voice 3 beam", 1, KindBeamGroup, 2, 0, false},   {"voice 3 tie", 1, KindTie, 2, 0, false},
            {"voice 3 tab note", 1, KindTabNote, 2, 480, false}, {"deleted voice 3 note", 1, KindNote, 2, 480, true},
            {"mark", 0, KindMark, 0, 0, false},                {"lyric", 1, KindLyric, 0, 0, false},
            {"chord symbol", 1, KindChordSymbol, 0, 240, false}, {"clef", 1, KindClef, 0, 0, false},
        };
        for (const auto& w : where) {
            if (strcmp(w.what, what) != 0)
                continue;
            MeasureNode* node = DocumentMeasure(w.measure);
            uint8_t* area = MeasureEvents(node);
            // Walks the measure's records by their lengths; a length of 0 ends the walk.
            for (size_t offset = 0; size_t length = EventRecordAt(area, node->attr.capacity, offset);
                 offset += length) {
                const uint8_t* ev = area + offset;
                if (EventKind(ev) == w.kind && EventVoice(ev) == w.voice && EventTime(ev) == w.time &&
                    EventDeleted(ev) == w.deleted)
                    return EventColour(ev);
            }
        }
        ADD_FAILURE() << what << " not found";
        // Not a colour index used by the tests, so the caller's comparison fails as well.
        return 0xFF;
    }

    // The checks are not fatal, so one wrong event does not hide the others.
    void ExpectColours(const std::vector<std::pair<const char*, uint8_t>>& expected)
    {
        for (const auto& e : expected)
            EXPECT_EQ(Colour(e.first), e.second) << e.first;
    }

    // The preview as the dialog shows it.
    static void CapturePreview(HWND dialog, DibCanvas& canvas)
    {
        HWND preview = GetDlgItem(dialog, kPreview);
        // Forces the repaint at once, so the capture shows the latest choice and not an older
        // picture.
        RedrawWindow(preview, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        Pump(30);
        ASSERT_TRUE(canvas.CaptureWindow(preview));
    }

    static void DoubleClick(HWND dialog, int control)
    {
        const POINT centre = CentreOf(GetDlgItem(dialog, control));
        SetCursorPos(centre.x, centre.y);
        Pump(20);
        // Down, up, down, up: even entries press and odd ones release. No move flag is set, so
        // they act where the cursor was just placed. One SendInput call keeps other input from
        // getting between them.
        INPUT input[4] = {};
        for (int i = 0; i < 4; ++i) {
            input[i].type = INPUT_MOUSE;
            input[i].mi.dwFlags = i % 2 ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
        }
        SendInput(4, input, sizeof(INPUT));
        Pump();
    }
};

const std::vector<std::pair<const char*, uint8_t>> kNothingStamped = {
    {"voice 1 note", kUntouched}, {"voice 3 note", kUntouched}, {"voice 3 rest", kUntouched},
    {"voice 3 raw note", kUntouched}, {"voice 3 beam", kUntouched}, {"voice 3 tie", kUntouched},
    {"mark", kUntouched}, {"lyric", kUntouched}, {"chord symbol", kUntouched}, {"clef", kUntouched}};

TEST_F(ScoreColors, OpensOnVoiceOneWithEveryStaffRowListedAndOkAloneStampsNothing)
{
    std::vector<std::wstring> rows;
    bool voiceOneChecked = false;
    RECT preview{};
    int selected = -1;
    uint32_t help = 0;
    // The script has to be set up before RunScoreColorsDialog, which returns only when the dialog
    // has ended. The results go into locals that outlive the dialog and are checked afterwards.
    OnDialog(kCaption, [&](HWND dialog) {
        Bring(dialog);
        HWND list = GetDlgItem(dialog, kStaffList);
        for (int i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
            wchar_t text[256] = L"";
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            rows.push_back(text);
        }
        // A list box that allows only one selection answers this with LB_ERR, which is -1. The
        // expected 0 therefore says both that several rows can be chosen and that none is chosen
        // yet.
        selected = static_cast<int>(SendMessageW(list, LB_GETSELCOUNT, 0, 0));
        voiceOneChecked = IsDlgButtonChecked(dialog, kVoice1Radio) == BST_CHECKED;
        GetClientRect(GetDlgItem(dialog, kPreview), &preview);
        help = HelpContext;
        SavePicture(dialog, L"score-colors.png");
        PressKeys({VK_RETURN});
    });
    EXPECT_EQ(RunScoreColorsDialog(), 1);
    // A staff with two rows is listed as its name with "-upper" and "-lower"; the second staff,
    // given no name here, appears by its number.
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"Piano-upper", L"Piano-lower", L"Staff 2"}));
    EXPECT_EQ(selected, 0);
    EXPECT_TRUE(voiceOneChecked);
    // The canvases in the other tests have this size, and their pixel positions depend on it.
    EXPECT_EQ(preview.right, 176);
    EXPECT_EQ(preview.bottom, 100);
    EXPECT_EQ(help, 253u);
    EXPECT_EQ(memcmp(CurrentColors, &before, sizeof before), 0) << "the same settings written back";
    // OK marks the score as modified even when the colours are the same as before.
    EXPECT_EQ(CurrentDocument->header.modified, 1);
    ExpectColours(kNothingStamped);
    EXPECT_FALSE(GetUpdateRect(colourPanel, nullptr, FALSE)) << "the same colours: the Color panel is left alone";
}

TEST_F(ScoreColors, AColourPickedForVoiceThreeIsStampedOnItsNotesThroughTheScore)
{
    DibCanvas preview(176, 100);
    COLORREF faceCentre = 0;
    OnDialog(kCaption, [&](HWND dialog) {
        Bring(dialog);
        ClickControl(dialog, kVoice3Radio);
        PickFromPalette(GetDlgItem(dialog, kColourButton), 5);
        CapturePreview(dialog, preview);
        DibCanvas face(28, 28);
        face.CaptureWindow(GetDlgItem(dialog, kColourButton));
        RECT button;
        GetClientRect(GetDlgItem(dialog, kColourButton), &button);
        // The centre is taken from the button's client area, so the check does not depend on its
        // exact size.
        faceCentre = face.Pixel(button.right / 2, button.bottom / 2);
        SavePicture(dialog, L"score-colors-voice3.png");
        PressKeys({VK_RETURN});
    });
    EXPECT_EQ(RunScoreColorsDialog(), 1);
    preview.SavePng(L"score-colors-preview.png");
    // The voice bytes start at 6, and voice 3 has index 2, hence byte 8. The two comparisons below
    // cover bytes 0 to 7 and 9 to 77, so no other choice may change.
    EXPECT_EQ(CurrentColors->choice[8], 5) << "voice 3's byte";
    EXPECT_EQ(memcmp(CurrentColors->choice, before.choice, 8), 0);
    EXPECT_EQ(memcmp(CurrentColors->choice + 9, before.choice + 9, 78 - 9), 0);
    ExpectColours({{"voice 3 note", 5}, {"voice 3 rest", 5}, {"voice 3 raw note", 5}, {"voice 3 beam", 5},
                   {"voice 3 tie", 5}, {"voice 3 tab note", kUntouched}, {"deleted voice 3 note", kUntouched},
                   {"voice 1 note", kUntouched}, {"mark", kUntouched}, {"lyric", kUntouched}});
    EXPECT_EQ(faceCentre, kCustom[5]) << "the button shows the item's new colour";
    // Voice 3's head (x 90, 3 x 2 pixels above y 56) in its colour, a check
    // mark beside its number (black on the light background), none beside
    // voice 1's; the background in the background's colour.
    EXPECT_EQ(preview.Pixel(94, 50), kCustom[5]);
    EXPECT_EQ(preview.Pixel(44, 56), kCustom[0]) << "voice 1 stays black";
    // The mark's stroke is probed 2 pixels right of and 6 below its corner: (98, 21) gives pixel
    // (100, 27) for voice 3, and (48, 27) gives (50, 33) for voice 1.
    EXPECT_EQ(preview.Pixel(98 + 2, 21 + 6), RGB(0, 0, 0)) << "voice 3 is marked as changed";
    EXPECT_EQ(preview.Pixel(48 + 2, 27 + 6), kCustom[1]) << "voice 1 is not";
    EXPECT_EQ(preview.Pixel(2, 98), kCustom[1]);
}

TEST_F(ScoreColors, UsePrefsColorsThenOkStampsEveryVoiceAndTheSymbols)
{
    ColorSettings prefs{};
    // Voice 1 gets index 2, voice 3 gets 4 and voice 8 gets 9, so a stamped index tells which
    // voice's byte it came from.
    for (int v = 0; v < 8; ++v)
        prefs.choice[6 + v] = static_cast<uint8_t>(v + 2);
    prefs.choice[4] = 12;
    prefs.choice[5] = 13;
    // The palette is reversed, so index 13 is now the colour that was at 2. The preview's
    // background pixel thus shows whether both the index and the palette were taken over.
    for (int i = 0; i < 16; ++i)
        prefs.custom[i] = kCustom[15 - i];
    PreferenceColors = prefs;
    DibCanvas preview(176, 100);
    OnDialog(kCaption, [&](HWND dialog) {
        Bring(dialog);
        ClickControl(dialog, kPrefsButton);
        CapturePreview(dialog, preview);
        PressKeys({VK_RETURN});
    });
    EXPECT_EQ(RunScoreColorsDialog(), 1);
    EXPECT_EQ(memcmp(CurrentColors, &prefs, sizeof prefs), 0);
    // Marks, lyrics and chord symbols take the symbol colour, 12. The clef keeps its old index.
    ExpectColours({{"voice 1 note", 2}, {"voice 3 note", 4}, {"voice 3 rest", 4}, {"voice 3 beam", 4},
                   {"voice 3 tie", 4}, {"mark", 12}, {"lyric", 12}, {"chord symbol", 12}, {"clef", kUntouched}});
    EXPECT_EQ(preview.Pixel(2, 98), prefs.custom[13]) << "the preview shows the preference colours";
    EXPECT_TRUE(GetUpdateRect(colourPanel, nullptr, FALSE)) << "other colours: the Color panel repaints";
}

TEST_F(ScoreColors, ADoubleClickOnBackgroundMarksItInThePreviewButStampsNothing)
{
    DibCanvas once(176, 100), twice(176, 100);
    OnDialog(kCaption, [&](HWND dialog) {
        Bring(dialog);
        ClickControl(dialog, kBackgroundRadio);
        // Waiting longer than the double-click time makes the two clicks count as separate ones.
        Pump(GetDoubleClickTime() + 100);
        ClickControl(dialog, kBackgroundRadio);
        CapturePreview(dialog, once);
        // Without this second wait, the first press of the double click could pair up with the
        // slow click before it.
        Pump(GetDoubleClickTime() + 100);
        DoubleClick(dialog, kBackgroundRadio);
        CapturePreview(dialog, twice);
        PressKeys({VK_RETURN});
    });
    EXPECT_EQ(RunScoreColorsDialog(), 1);
    twice.SavePng(L"score-colors-background-marked.png");
    // The check mark's stroke at (4, 4) + (2, 6).
    EXPECT_EQ(once.Pixel(6, 10), kCustom[1]) << "two slow clicks mark nothing";
    EXPECT_EQ(twice.Pixel(6, 10), RGB(0, 0, 0)) << "a double click marks the background";
    // No colour was picked, so the mark alone does not change the background's index.
    EXPECT_EQ(CurrentColors->choice[5], before.choice[5]);
    ExpectColours(kNothingStamped);
}

TEST_F(ScoreColors, CancelLeavesTheScoreUntouched)
{
    // Makes the preferences differ from the score, so that pressing the preferences button would
    // show in voice 1's byte if Cancel let it through.
    PreferenceColors.choice[6] = 9;
    OnDialog(kCaption, [&](HWND dialog) {
        Bring(dialog);
        ClickControl(dialog, kVoice3Radio);
        PickFromPalette(GetDlgItem(dialog, kColourButton), 7);
        ClickControl(dialog, kPrefsButton);
        PressKeys({VK_ESCAPE});
    });
    EXPECT_EQ(RunScoreColorsDialog(), 0);
    EXPECT_EQ(memcmp(CurrentColors, &before, sizeof before), 0);
    EXPECT_EQ(CurrentDocument->header.modified, 0);
    ExpectColours(kNothingStamped);
}

TEST_F(ScoreColors, EverySelectedStaffRowTakesThePickedColour)
{
    // Starts as true so that the check below fails if the script never gets as far as looking at
    // the buttons.
    bool anyRadioChecked = true;
    OnDialog(kCaption, [&](HWND dialog) {
        Bring(dialog);
        // Plain clicks add to the selection: after the second one, rows 0 and 2 are both chosen.
        ClickListItem(dialog, kStaffList, 0);
        ClickListItem(dialog, kStaffList, 2);
        anyRadioChecked = false;
        for (int id = kVoice1Radio; id <= kBackgroundRadio; ++id)
            anyRadioChecked |= IsDlgButtonChecked(dialog, id) == BST_CHECKED;
        PickFromPalette(GetDlgItem(dialog, kColourButton), 9);
        PressKeys({VK_RETURN});
    });
    EXPECT_EQ(RunScoreColorsDialog(), 1);
    EXPECT_FALSE(anyRadioChecked) << "choosing staff rows unchecks the radio buttons";
    // List row n is stored in byte 14 + n, so rows 0 and 2 are found in bytes 14 and 16.
    EXPECT_EQ(CurrentColors->choice[14], 9) << "Piano-upper";
    EXPECT_EQ(CurrentColors->choice[15], 0) << "Piano-lower was not selected";
    EXPECT_EQ(CurrentColors->choice[16], 9) << "Staff 2";
    EXPECT_EQ(memcmp(CurrentColors->choice, before.choice, 14), 0);
    // A staff row's colour is kept only in the settings; no event is stamped with it.
    ExpectColours(kNothingStamped);
}

TEST_F(ScoreColors, ClickingBesideThePaletteChangesNothing)
{
    OnDialog(kCaption, [&](HWND dialog) {
        Bring(dialog);
        ClickControl(dialog, kVoice3Radio);
        // An index of -1 clicks outside the palette's cells. Voice 3 stays selected but keeps
        // index 0, so the OK that follows writes back the settings it started with.
        PickFromPalette(GetDlgItem(dialog, kColourButton), -1);
        PressKeys({VK_RETURN});
    });
    EXPECT_EQ(RunScoreColorsDialog(), 1);
    EXPECT_EQ(memcmp(CurrentColors, &before, sizeof before), 0);
    ExpectColours(kNothingStamped);
}

} // namespace

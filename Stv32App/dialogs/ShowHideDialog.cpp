// View > Show/Hide: what the score shows (rulers, staff names, reminder and
// cancelling signatures, MIDI events, the rests of each voice, the left
// barline of single staves, the initial clef and time) and the program's own
// display preferences (ruler unit, control points, page margin, rhythm staff
// line, what printing shows). The changes take effect at once and are not
// undoable.

#include "dialogs/Dialogs.h"

#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Shows and stores display switches that live in several places: the flags and options bytes of
// the score header, the score's showHide word, and the program's PreferenceFlags and
// PreferenceDisplay bytes. OpenShowHide spreads their bits over the controls, and clicks before OK
// change only other controls, so nothing is stored until AcceptShowHide reads everything back.
// That function then lays out the pages and repaints. Both functions use CurrentDocument and
// CurrentSettings unchecked and rely on RunShowHideDialog having tested them.
constexpr uint16_t kShowHideDialog = 1270;
constexpr uint32_t kShowHideHelp = 252;

constexpr int kRulersBox = 1260;
constexpr int kControlPointsBox = 1261;
constexpr int kPageMarginBox = 1262;
constexpr int kStaffNamesBox = 1263;
constexpr int kFirstPageOnly = 1264;
constexpr int kAllPages = 1265;
constexpr int kMidiEventsBox = 1266;
constexpr int kCancellingKeysBox = 1267;
constexpr int kReminderTimesBox = 1268;
constexpr int kReminderKeysBox = 1269;
constexpr int kInches = 1271;
constexpr int kCentimeters = 1272;
constexpr int kPrintColorBox = 1274;
constexpr int kPrintMidiBox = 1047;
constexpr int kFirstVoiceBox = 1463;   // voice v (1-8): 1462 + v
constexpr int kVoices = 8;
constexpr int kRhythmLineBox = 2615;
constexpr int kLeftBarlineBox = 2618;
constexpr int kInitialClefBox = 2619;
constexpr int kBackgroundBox = 2620;

// Program option byte (PreferenceFlags) and display byte (PreferenceDisplay).
constexpr uint8_t kOptionControlPoints = 0x01;
constexpr uint8_t kOptionPageMargin = 0x02;
constexpr uint8_t kOptionRhythmLine = 0x04;
constexpr uint8_t kDisplayCentimeters = 0x08;
constexpr uint8_t kDisplayPrintMidi = 0x10;
constexpr uint8_t kDisplayPrintColor = 0x20;
constexpr uint8_t kDisplayBackground = 0x40;

// The score's display word (ScoreSettings).
constexpr uint16_t kLeftBarlineSingleStaves = 0x02;
constexpr uint16_t kInitialClefTimeHidden = 0x04;

// In these three flags a set bit means hidden, so their boxes are checked when the bit is clear.
constexpr uint8_t kReminderBits = kScoreNoCourtesyKeys | kScoreNoCourtesyMeters | kScoreMidiObjectsHidden;

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// Callers pass masked bits straight in: any nonzero result, such as 0x40, converts to true.
void Check(HWND dialog, int id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// The printing "MIDI Events" box follows "MIDI Events": greyed (and
// unchecked) while MIDI events are hidden.
void SyncPrintMidiBox(HWND dialog, bool fromPreference)
{
    const bool shown = Checked(dialog, kMidiEventsBox);
    EnableWindow(GetDlgItem(dialog, kPrintMidiBox), shown);
    // Hiding MIDI events discards the state of the print box, so showing them again leaves it
    // enabled but unchecked. The stored preference is consulted only when the dialog opens.
    if (!shown)
        Check(dialog, kPrintMidiBox, false);
    else if (fromPreference)
        Check(dialog, kPrintMidiBox, (PreferenceDisplay & kDisplayPrintMidi) != 0);
}

void OpenShowHide(HWND dialog)
{
    const uint8_t flags = CurrentDocument->header.flags;
    // A set bit hides the rests of a voice, with bit 0 for voice 1. A mask of 0x05 therefore
    // leaves the boxes of voices 1 and 3 unchecked and checks the other six.
    const uint8_t restMask = CurrentDocument->header.options;
    const uint16_t display = CurrentSettings->showHide;
    Check(dialog, kRulersBox, flags & kScoreShowsRulers);
    // One bit stands for the pair of radios: set for centimeters, clear for inches.
    CheckRadioButton(dialog, kInches, kCentimeters, (PreferenceDisplay & kDisplayCentimeters) ? kCentimeters : kInches);
    Check(dialog, kControlPointsBox, PreferenceFlags & kOptionControlPoints);
    Check(dialog, kPageMarginBox, PreferenceFlags & kOptionPageMargin);
    Check(dialog, kStaffNamesBox, flags & kScoreShowsStaffNames);
    CheckRadioButton(dialog, kFirstPageOnly, kAllPages, (flags & kScoreStaffNamesEveryPage) ? kAllPages : kFirstPageOnly);
    Check(dialog, kReminderTimesBox, !(flags & kScoreNoCourtesyMeters));
    Check(dialog, kReminderKeysBox, !(flags & kScoreNoCourtesyKeys));
    Check(dialog, kCancellingKeysBox, flags & kScoreCancellingNaturals);
    Check(dialog, kMidiEventsBox, !(flags & kScoreMidiObjectsHidden));
    for (int v = 0; v < kVoices; ++v)
        Check(dialog, kFirstVoiceBox + v, !(restMask & (1u << v)));
    Check(dialog, kRhythmLineBox, PreferenceFlags & kOptionRhythmLine);
    Check(dialog, kLeftBarlineBox, display & kLeftBarlineSingleStaves);
    Check(dialog, kInitialClefBox, !(display & kInitialClefTimeHidden));
    Check(dialog, kPrintColorBox, PreferenceDisplay & kDisplayPrintColor);
    Check(dialog, kBackgroundBox, PreferenceDisplay & kDisplayBackground);
    // Must come after the MIDI Events box has been set, because it reads that box and not the
    // score's flag.
    SyncPrintMidiBox(dialog, true);
}

void SetBit(uint8_t& byte, uint8_t bit, bool on)
{
    // The operators work on int, so the result is narrowed back to a byte. Clearing 0x08 in 0x28
    // gives 0x20, and the other bits stay as they were.
    byte = static_cast<uint8_t>(on ? byte | bit : byte & ~bit);
}

void AcceptShowHide(HWND dialog)
{
    ScoreHeader& header = CurrentDocument->header;
    SetBit(PreferenceFlags, kOptionControlPoints, Checked(dialog, kControlPointsBox));
    SetBit(PreferenceFlags, kOptionPageMargin, Checked(dialog, kPageMarginBox));

    // The old ruler state and unit are taken before the bits are overwritten; the choice of
    // repaint further down compares against them.
    const bool rulersBefore = (header.flags & kScoreShowsRulers) != 0;
    const bool centimetersBefore = (PreferenceDisplay & kDisplayCentimeters) != 0;
    const bool rulers = Checked(dialog, kRulersBox);
    const bool centimeters = Checked(dialog, kCentimeters);
    SetBit(header.flags, kScoreShowsRulers, rulers);
    SetBit(PreferenceDisplay, kDisplayCentimeters, centimeters);
    SetBit(header.flags, kScoreCancellingNaturals, Checked(dialog, kCancellingKeysBox));

    const bool names = Checked(dialog, kStaffNamesBox);
    const bool everyPage = Checked(dialog, kAllPages);
    // The names are measured again only if one of the two switches changed, and only after both
    // new bits are stored.
    if (names != ((header.flags & kScoreShowsStaffNames) != 0) ||
        everyPage != ((header.flags & kScoreStaffNamesEveryPage) != 0)) {
        SetBit(header.flags, kScoreShowsStaffNames, names);
        SetBit(header.flags, kScoreStaffNamesEveryPage, everyPage);
        MeasureStaffNames(0);
    }

    header.flags = static_cast<uint8_t>(header.flags & ~kReminderBits);
    SetBit(header.flags, kScoreNoCourtesyKeys, !Checked(dialog, kReminderKeysBox));
    SetBit(header.flags, kScoreNoCourtesyMeters, !Checked(dialog, kReminderTimesBox));
    SetBit(header.flags, kScoreMidiObjectsHidden, !Checked(dialog, kMidiEventsBox));

    SetBit(PreferenceFlags, kOptionRhythmLine, Checked(dialog, kRhythmLineBox));
    SetBit(PreferenceDisplay, kDisplayPrintColor, Checked(dialog, kPrintColorBox));
    // While MIDI events are hidden this box is unchecked, so OK then also clears the printing
    // preference.
    SetBit(PreferenceDisplay, kDisplayPrintMidi, Checked(dialog, kPrintMidiBox));
    SetBit(PreferenceDisplay, kDisplayBackground, Checked(dialog, kBackgroundBox));

    // Starts with the rests of all eight voices hidden and clears the bit of each checked voice.
    // With only voices 1 and 2 checked, 0xFF becomes 0xFC.
    uint8_t restMask = 0xFF;
    for (int v = 0; v < kVoices; ++v)
        if (Checked(dialog, kFirstVoiceBox + v))
            restMask = static_cast<uint8_t>(restMask & ~(1u << v));
    header.options = restMask;

    // Runs after the header's flags and rest mask are complete, so that the layout works with the
    // new values.
    LayOutPageSystems(0);
    header.modified = 1;
    // The same mask is also kept as a program preference, besides the copy in the score.
    PreferenceRestMask = restMask;
    // Only a change of the rulers' visibility or of their unit takes the InvalidateScore path.
    if (rulers == rulersBefore && centimeters == centimetersBefore)
        InvalidateDisplayRect(nullptr);
    else
        InvalidateScore();

    uint16_t display = CurrentSettings->showHide;
    // The two bits have opposite senses: a checked barline box sets 0x02, while a checked clef box
    // clears 0x04. With both checked, a word of 0x04 becomes 0x06 and then 0x02. The other bits of
    // the word are kept.
    display = static_cast<uint16_t>(Checked(dialog, kLeftBarlineBox) ? display | kLeftBarlineSingleStaves
                                                                     : display & ~kLeftBarlineSingleStaves);
    display = static_cast<uint16_t>(Checked(dialog, kInitialClefBox) ? display & ~kInitialClefTimeHidden
                                                                     : display | kInitialClefTimeHidden);
    CurrentSettings->showHide = display;
    // The layout above ran before showHide was stored, so a second pass is needed for the barline
    // and clef switches.
    LayOutPageSystems(0);
    // TRUE has the background erased as well before the client window is painted again.
    if (HWND client = WindowTable[kMdiClientWindow].window)
        InvalidateRect(client, nullptr, TRUE);
}

} // namespace

INT_PTR CALLBACK ShowHideDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        OpenShowHide(dialog);
        return TRUE;
    case WM_COMMAND:
        // BN_CLICKED is 0, and Enter and Esc reach a dialog as IDOK and IDCANCEL with a zero high
        // word, so they pass this test too.
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        switch (LOWORD(wParam)) {
        // Choosing where the names appear implies showing them, so the box is checked for the
        // user. CheckRadioButton sends no click, so filling the dialog does not trigger this.
        case kFirstPageOnly:
        case kAllPages:
            Check(dialog, kStaffNamesBox, true);
            return TRUE;
        // In the same way, picking a unit turns the rulers on.
        case kInches:
        case kCentimeters:
            Check(dialog, kRulersBox, true);
            return TRUE;
        case kMidiEventsBox:
            // Passes false so that a click does not bring the stored printing preference back.
            SyncPrintMidiBox(dialog, false);
            return TRUE;
        case IDOK:
            AcceptShowHide(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        default:
            return DialogCommonMessage(dialog, message, wParam);
        }
    default:
        return DialogCommonMessage(dialog, message, wParam);
    }
}

int RunShowHideDialog()
{
    // Both pointers are needed: the header belongs to the document, the showHide word to the
    // settings.
    if (!CurrentDocument || !CurrentSettings)
        return 0;
    return RunDialogWithHelp(kShowHideDialog, ShowHideDialogProc, kShowHideHelp);
}

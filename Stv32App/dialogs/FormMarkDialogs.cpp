// The form marks of a score, from the Measures menu: volta endings over a
// run of measures (Measure Endings), the barline styles at the measures'
// edges (Barline Types) and the coda phrase of the caret measure (Coda
// Phrases). Each change is one undoable "Change Measure Setting".

#include "dialogs/MeasureDialogs.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "dialogs/Dialogs.h"
#include "frame/Frame.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Runs three modal dialogs that write form marks into measure attributes. Each Run function needs
// a document and settings; its dialog procedure fills the controls on WM_INITDIALOG and hands OK
// to a function that selects the affected measures, writes the attributes, stores the playback
// choice, marks the document modified and closes. The dialogs work on file-level copies of range,
// style and chosen pictures, so measures and settings change at OK. After Measure Endings, custom
// text is passed on to an editor in the score.
constexpr uint16_t kChangeMeasureSetting = 33;
constexpr int kFontButton = 1002;
constexpr int kNoteText = 1003;

// Measure Endings (template 1780).
constexpr uint16_t kEndingsDialog = 1780;
constexpr uint32_t kEndingsHelp = 230;
constexpr int kFirstEndingBox = 1781;   // to 1786, endings 1 to 6
constexpr int kEndingBoxes = 6;
constexpr int kCustomTextCheck = 1787;
constexpr int kCustomTextField = 1788;
constexpr int kLockCheck = 1789;
constexpr int kOpenRadio = 1790;
constexpr int kClosedRadio = 1791;
constexpr int kPlayEndingsCheck = 1792;
// These are the stored closing styles; 0 in the same byte means that no style is locked and the
// closing is worked out from the neighbouring measures.
constexpr uint8_t kEndingOpen = 1;
constexpr uint8_t kEndingClosed = 2;
constexpr uint8_t kEndRepeat = 4;

// Barline Types (template 1670).
constexpr uint16_t kBarlinesDialog = 1670;
constexpr uint32_t kBarlinesHelp = 229;
constexpr int kSelectedMeasuresRadio = 2674;
constexpr int kRangeRadio = 2675;
constexpr int kEachMeasureCheck = 2676;
constexpr int kPlayRepeatsCheck = 1683;
constexpr int kFirstLeftPicture = 1671;
constexpr int kFirstRightPicture = 1677;
constexpr int kLastPicture = 1682;
constexpr int kPicturesPerSide = 6;
// A picture button's bitmap is its control number less this.
constexpr int kPictureBitmapOffset = 881;
// Position in a table equals position in the row of pictures: the left picture 1673 is third and
// stands for code 1. The two sides differ, so a code must be looked up in the table of its own
// side.
constexpr uint8_t kLeftCodes[kPicturesPerSide] = {0, 2, 1, 3, 8, 255};
constexpr uint8_t kRightCodes[kPicturesPerSide] = {0, 4, 5, 6, 8, 255};

// Coda Phrases (template 1685).
constexpr uint16_t kCodaDialog = 1685;
constexpr uint32_t kCodaHelp = 231;
constexpr int kFirstPhraseRadio = 1686;   // to 1695, phrases 0 to 9
constexpr int kNoPhraseRadio = 1696;
constexpr int kPlayPhrasesCheck = 1697;
constexpr int kSegnoPhrase = 8;
constexpr int kCodaSignPhrase = 9;
constexpr unsigned kPhraseStrings = 11300;
// The first coda byte holds three things: the top bit says a phrase is present, the low four bits
// are its number, and the three bits between are kept unchanged when a phrase is written.
constexpr uint8_t kPhrasePresent = 0x80;
constexpr uint8_t kPhraseKeptBits = 0x70;
constexpr int16_t kPhraseMargin = 6;
constexpr uint8_t kPhraseLine = 11;

MeasureRangeFields EndingRange;
MeasureRangeFields BarlineRange;
// Shared by Measure Endings and Coda Phrases. Each loads its own style from the settings at the
// start and stores it at OK, so a font chosen before Cancel is dropped.
TextStyleRecord StyleCopy;
// The chosen pictures of Barline Types, kept for the program's run.
int ChosenLeft = kFirstLeftPicture;
int ChosenRight = kFirstRightPicture;
// Set while a dialog fills its controls, so that the notifications caused by the filling are not
// taken for the user's entries.
bool Filling = false;

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Check(HWND dialog, int id, bool on)
{
    CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void Enable(HWND dialog, int id, bool on)
{
    EnableWindow(GetDlgItem(dialog, id), on);
}

bool SelectionInUse()
{
    return CurrentSelection && HasSelection(*CurrentSelection);
}

int LastMeasureIndex()
{
    // The result is 0 for an empty document as well as for one measure, so callers still test the
    // node they get.
    return CurrentDocument && CurrentDocument->header.measureCount > 0 ? CurrentDocument->header.measureCount - 1 : 0;
}

void SmallNoteText(HWND dialog)
{
    if (SmallUiFont)
        SendDlgItemMessageW(dialog, kNoteText, WM_SETFONT, reinterpret_cast<WPARAM>(SmallUiFont), FALSE);
}

// ---------------------------------------------------------------------------
// Ending fields of a measure: the bracket height and gap, the label's indent
// and rise, the closing style.

uint8_t& EndingHeight(MeasureAttributes& attr) { return attr.endingDisplay[0]; }
uint8_t& EndingGap(MeasureAttributes& attr) { return attr.endingDisplay[1]; }
int16_t EndingIndent(const MeasureAttributes& attr)
{
    // The indent lies in two bytes, low byte first: 300 is 0x012C and is stored as 0x2C, 0x01. The
    // cast to 16 bits gives negative indents their sign back.
    return static_cast<int16_t>(attr.endingText[0] | (attr.endingText[1] << 8));
}
void SetEndingIndent(MeasureAttributes& attr, int16_t indent)
{
    attr.endingText[0] = static_cast<uint8_t>(indent & 0xFF);
    attr.endingText[1] = static_cast<uint8_t>((indent >> 8) & 0xFF);
}
uint8_t& EndingTextRise(MeasureAttributes& attr) { return attr.endingText[2]; }
uint8_t& EndingClosing(MeasureAttributes& attr) { return attr.endingText[3]; }

void ClearEnding(MeasureAttributes& attr)
{
    // Drops the upper four flag bits and keeps the lower four. The placement values below are lost
    // too, so a caller that wants to keep them must read them first.
    attr.flags &= 0x0F;
    attr.endingPasses = 0;
    EndingHeight(attr) = 0;
    EndingGap(attr) = 0;
    SetEndingIndent(attr, 0);
    EndingTextRise(attr) = 0;
    EndingClosing(attr) = 0;
}

uint8_t CheckedEndings(HWND dialog)
{
    uint8_t bits = 0;
    for (int i = 0; i < kEndingBoxes; ++i)
        if (Checked(dialog, kFirstEndingBox + i))
            bits |= static_cast<uint8_t>(1 << i);
    return bits;
}

// The ending numbers as text, into the ending text buffer.
void FormatEndingText(uint8_t bits)
{
    FormatEndingNumbers(EndingTextBuffer, kEndingTextChars, bits);
    EndingTextBuffer[kEndingTextChars - 1] = 0;
}

// Whether an automatic ending starting at the measure shows closed.
bool AutomaticEndingClosed(int16_t index)
{
    const MeasureNode* node = DocumentMeasure(index);
    // A repeat or the end of the score closes the bracket, and so does a following measure that
    // belongs to an ending. A last ending that runs on into ordinary measures stays open.
    if (!node || node->attr.rightBarline == kEndRepeat || index >= LastMeasureIndex())
        return true;
    const MeasureNode* next = DocumentMeasure(index + 1);
    return next && next->attr.endingPasses != 0;
}

void EnableEndingChoices(HWND dialog, uint8_t bits)
{
    Enable(dialog, kCustomTextCheck, bits != 0);
    Enable(dialog, kCustomTextField, bits != 0);
    // Open and closed can be chosen only while the style is locked and at least one ending is
    // checked.
    const bool locked = bits != 0 && Checked(dialog, kLockCheck);
    Enable(dialog, kOpenRadio, locked);
    Enable(dialog, kClosedRadio, locked);
}

void InitEndings(HWND dialog)
{
    Filling = true;
    EndingRange = MeasureRangeFields{};
    EndingRange.allowDash = true;
    InitMeasureRange(dialog, EndingRange);
    const int16_t first = MeasureIndexFromNumber(EndingRange.first);
    MeasureNode* node = DocumentMeasure(first);
    // If the first measure does not exist, this blank record takes its place and the dialog shows
    // no ending.
    MeasureAttributes empty{};
    MeasureAttributes& attr = node ? node->attr : empty;
    // Six boxes, six bits; the upper two bits of the byte have no control here.
    const uint8_t bits = attr.endingPasses & 0x3F;
    for (int i = 0; i < kEndingBoxes; ++i)
        Check(dialog, kFirstEndingBox + i, bits & (1 << i));
    Check(dialog, kCustomTextCheck, attr.flags & kMeasureEndingText);
    FormatEndingText(bits);
    SendDlgItemMessageW(dialog, kCustomTextField, EM_LIMITTEXT, kEndingTextChars - 1, 0);
    SetDlgItemTextW(dialog, kCustomTextField, EndingTextBuffer);
    const uint8_t style = EndingClosing(attr);
    // With no locked style the radio buttons show what the automatic rule gives for the first
    // measure; otherwise everything but kEndingOpen shows as closed.
    const bool closed = style == 0 ? AutomaticEndingClosed(first) : style != kEndingOpen;
    CheckRadioButton(dialog, kOpenRadio, kClosedRadio, closed ? kClosedRadio : kOpenRadio);
    Check(dialog, kLockCheck, style != 0);
    EnableEndingChoices(dialog, bits);
    // The setting is stored the other way round: the flag means that form marks are not played.
    Check(dialog, kPlayEndingsCheck, !(CurrentSettings->PlaybackFlags & kPlayNoForm));
    StyleCopy = CurrentSettings->endingStyle;
    SmallNoteText(dialog);
    FocusDlgItem(dialog, kRangeFirstField);
    Filling = false;
}

void EndingBoxClicked(HWND dialog)
{
    const uint8_t bits = CheckedEndings(dialog);
    FormatEndingText(bits);
    EnableEndingChoices(dialog, bits);
    // While the custom text is off, the field follows the boxes. Once it is on, the user's words
    // stay in the field whatever boxes are clicked.
    if (!Checked(dialog, kCustomTextCheck))
        SetDlgItemTextW(dialog, kCustomTextField, EndingTextBuffer);
}

// A measure that belongs to an ending without starting it (or ending it).
bool ContinuesEnding(const MeasureNode* node)
{
    // Nonzero passes mean the measure lies in an ending. A one-measure ending carries both the
    // start and the stop flag, so neither this test nor the next holds for it.
    return node && node->attr.endingPasses && !(node->attr.flags & kMeasureEndingStarts);
}
bool EndingGoesOn(const MeasureNode* node)
{
    return node && node->attr.endingPasses && !(node->attr.flags & kMeasureEndingStops);
}

// Writes the ending of the dialog over first..last, cutting an ending that
// the range starts or ends inside.
void ApplyEnding(HWND dialog, int16_t first, int16_t last)
{
    // start and end widen the range to the neighbours that must change too. With an ending over
    // measures 3 to 6 and a new one over 4 to 5, start becomes 3 and end becomes 6: measure 3 gets
    // the stop flag and measure 6 loses its ending.
    int16_t start = first;
    if (first > 0 && ContinuesEnding(DocumentMeasure(first)))
        start = static_cast<int16_t>(first - 1);
    int16_t end = last;
    if (EndingGoesOn(DocumentMeasure(last)))
        while (end < LastMeasureIndex()) {
            const MeasureNode* next = DocumentMeasure(end + 1);
            // The walk stops at a measure without passes or at one that starts another ending, so
            // an adjoining ending is left whole.
            if (!next || !next->attr.endingPasses || (next->attr.flags & kMeasureEndingStarts))
                break;
            ++end;
        }
    // The widened range is passed, not first to last, because measures outside the dialog's range
    // are changed below. This comes before the first attribute is written.
    SelectStaffMeasureRange(kChangeMeasureSetting, start, end, 0, 0);
    // The earlier ending now stops before the range.
    if (start != first)
        if (MeasureNode* before = DocumentMeasure(start)) {
            // Only the inside flag gives way to the stop flag. If the measure also started the
            // ending, that flag stays and it becomes a one-measure ending.
            before->attr.flags &= static_cast<uint8_t>(~kMeasureEndingInside);
            before->attr.flags |= kMeasureEndingStops;
        }
    for (int16_t m = static_cast<int16_t>(last + 1); m <= end; ++m)
        if (MeasureNode* after = DocumentMeasure(m))
            ClearEnding(after->attr);

    const uint8_t bits = CheckedEndings(dialog);
    const bool custom = bits && Checked(dialog, kCustomTextCheck);
    if (bits) {
        GetDlgItemTextW(dialog, kCustomTextField, EndingTextBuffer, kEndingTextChars);
        EndingTextBuffer[kEndingTextChars - 1] = 0;
    }
    // Without the lock the style is stored as 0, whichever radio button is set, and the closing
    // stays automatic.
    const uint8_t style = !Checked(dialog, kLockCheck) ? 0 : Checked(dialog, kOpenRadio) ? kEndingOpen : kEndingClosed;
    // Defaults for placement values still 0, from the endings' text style
    // and the staff's line distance.
    const int lineHeight = StyleCopy.word5;
    const int textSize = StyleCopy.size;
    // The line distance is a divisor below, so a missing view or a distance of 0 is replaced by 6.
    const int space = CurrentView && CurrentView->caretLineSpace > 0 ? CurrentView->caretLineSpace : 6;
    for (int16_t m = first; m <= last; ++m) {
        MeasureNode* node = DocumentMeasure(m);
        if (!node)
            break;
        MeasureAttributes& attr = node->attr;
        // The placement values are read before ClearEnding wipes them, so that values other than 0
        // survive a change of the ending.
        uint8_t gap = EndingGap(attr);
        uint8_t height = EndingHeight(attr);
        int16_t indent = EndingIndent(attr);
        uint8_t rise = EndingTextRise(attr);
        if (gap == 0)
            gap = 1;
        // Twice the line height in staff spaces, rounded up, plus the gap. With a line height of
        // 12, a space of 6 and a gap of 1 this is 23 / 6 + 1 + 1 = 5. The clamp keeps it within
        // its byte.
        if (height == 0)
            height = static_cast<uint8_t>(std::clamp((lineHeight * 2 - 1) / space + 1 + gap, 0, 255));
        if (indent == 0)
            indent = 2;
        // The same rounding on twice the difference between line height and text size: 12 and 10
        // with a space of 6 give 3 / 6 + 1 = 1.
        if (rise == 0)
            rise = static_cast<uint8_t>(std::clamp(((lineHeight - textSize) * 2 - 1) / space + 1, 0, 255));
        // Clearing comes first in both cases, so with no box checked the loop simply removes the
        // endings of the range.
        ClearEnding(attr);
        if (!bits)
            continue;
        if (m == first)
            attr.flags |= kMeasureEndingStarts;
        if (m == last)
            attr.flags |= kMeasureEndingStops;
        if (m != first && m != last)
            attr.flags |= kMeasureEndingInside;
        attr.endingPasses = bits;
        EndingGap(attr) = gap;
        EndingHeight(attr) = height;
        SetEndingIndent(attr, indent);
        EndingTextRise(attr) = rise;
        EndingClosing(attr) = style;
        if (custom)
            attr.flags |= kMeasureEndingText;
    }
}

void EndingsOk(HWND dialog)
{
    if (!CheckMeasureRange(dialog, EndingRange))
        return;
    // The range holds measure numbers up to this point, as the conversion in InitEndings shows,
    // while ApplyEnding works with indices. It must therefore follow this call.
    CommitMeasureRange(EndingRange, false);
    ApplyEnding(dialog, EndingRange.first, EndingRange.last);
    StorePlayFormMarks(Checked(dialog, kPlayEndingsCheck));
    CurrentSettings->endingStyle = StyleCopy;
    // Kept for RunMeasureEndingsDialog, which looks at this measure once the dialog has closed.
    EndingTextMeasure = EndingRange.first;
    InvalidateScore();
    CurrentDocument->header.modified = 1;
    EndDialog(dialog, 1);
}

// ---------------------------------------------------------------------------
// Barline Types

int PictureOfCode(const uint8_t* codes, int firstPicture, uint8_t code, int previous)
{
    // Right code 4 is second in its table and gives picture 1678. A code that has no picture
    // leaves the earlier choice standing.
    for (int i = 0; i < kPicturesPerSide; ++i)
        if (codes[i] == code)
            return firstPicture + i;
    return previous;
}

void ChooseRangeOrSelection(HWND dialog, bool range)
{
    // The range fields and the check for each measure have a meaning only in range mode, so they
    // are disabled for the selection.
    CheckRadioButton(dialog, kSelectedMeasuresRadio, kRangeRadio, range ? kRangeRadio : kSelectedMeasuresRadio);
    Enable(dialog, kRangeFirstField, range);
    Enable(dialog, kRangeLastField, range);
    Enable(dialog, kEachMeasureCheck, range);
}

void InitBarlines(HWND dialog)
{
    Filling = true;
    BarlineRange = MeasureRangeFields{};
    BarlineRange.allowDash = true;
    InitMeasureRange(dialog, BarlineRange);
    // The pictures start from the outer edges of the range: the left barline of its first measure
    // and the right barline of its last.
    if (const MeasureNode* first = DocumentMeasure(MeasureIndexFromNumber(BarlineRange.first)))
        ChosenLeft = PictureOfCode(kLeftCodes, kFirstLeftPicture, first->attr.leftBarline, ChosenLeft);
    if (const MeasureNode* last = DocumentMeasure(MeasureIndexFromNumber(BarlineRange.last)))
        ChosenRight = PictureOfCode(kRightCodes, kFirstRightPicture, last->attr.rightBarline, ChosenRight);
    Check(dialog, kPlayRepeatsCheck, !(CurrentSettings->PlaybackFlags & kPlayNoForm));
    ChooseRangeOrSelection(dialog, true);
    FocusDlgItem(dialog, kRangeFirstField);
    Filling = false;
}

void PictureClicked(HWND dialog, int id)
{
    // The control number tells the side, and each side keeps one choice of its own.
    int& chosen = id < kFirstRightPicture ? ChosenLeft : ChosenRight;
    const int previous = chosen;
    chosen = id;
    // Both pictures are redrawn, the old one to lose its mark and the new one to gain it. No
    // erasing is needed because DrawBarlinePicture fills its whole rectangle.
    InvalidateRect(GetDlgItem(dialog, previous), nullptr, FALSE);
    InvalidateRect(GetDlgItem(dialog, id), nullptr, FALSE);
}

void SetBarlines(int16_t measure, bool left, bool right, uint8_t leftCode, uint8_t rightCode)
{
    MeasureNode* node = DocumentMeasure(measure);
    if (!node)
        return;
    if (left)
        node->attr.leftBarline = leftCode;
    if (right)
        node->attr.rightBarline = rightCode;
}

void BarlinesOk(HWND dialog)
{
    const uint8_t leftCode = BarlineCodeOfButton(ChosenLeft);
    const uint8_t rightCode = BarlineCodeOfButton(ChosenRight);
    // The barline change is selected over all staves, while endings and coda phrases pass staff 0
    // alone. The lower limit covers a score without staves.
    const int16_t lastStaff = static_cast<int16_t>(std::max(0, CurrentDocument->header.staffCount - 1));
    if (!Checked(dialog, kRangeRadio)) {
        // With no selection there is nothing to write, and the dialog stays open.
        if (!CurrentSelection)
            return;
        // The loop below works from this copy, so it does not depend on what the next call does to
        // the current selection.
        const SelectionRecord selected = *CurrentSelection;
        SelectStaffMeasureRange(kChangeMeasureSetting, static_cast<int16_t>(selected.firstMeasure),
                                static_cast<int16_t>(selected.lastMeasure), 0, lastStaff);
        // Keeps the loop inside the ranges array even if the count is larger.
        const int ranges = std::min<int>(selected.rangeCount, kMaxSelectionRanges);
        for (int r = 0; r < ranges; ++r) {
            const SelectionRange& range = selected.ranges[r];
            // A range may reach beyond the score, so it is cut at the last measure. In this mode
            // each measure gets both barlines.
            for (int m = range.firstMeasure; m <= range.lastMeasure && m <= LastMeasureIndex(); ++m) {
                SetBarlines(static_cast<int16_t>(m), true, true, leftCode, rightCode);
                AdvanceBusyCursor();
            }
        }
    } else {
        // Correcting the field sends change notifications back to this dialog while the clamp
        // still runs; the raised count marks them as the dialog's own writing.
        BarlineRange.writing++;
        const int corrected =
            ClampDlgItemIntAllowDash(dialog, kRangeLastField, BarlineRange.first, BarlineRange.maximum);
        BarlineRange.writing--;
        // A corrected entry ends this OK without changing the score. The user sees the new value
        // and must confirm again.
        if (corrected) {
            BarlineRange.last = static_cast<int16_t>(GetDlgItemIntOrDash(dialog, kRangeLastField));
            return;
        }
        CommitMeasureRange(BarlineRange, false);
        const int16_t first = BarlineRange.first;
        const int16_t last = BarlineRange.last;
        SelectStaffMeasureRange(kChangeMeasureSetting, first, last, 0, lastStaff);
        // For measures 3 to 6 the check gives both barlines to all four. Without it, measure 3
        // gets the left one and measure 6 the right one; a range of one measure gets both.
        if (Checked(dialog, kEachMeasureCheck)) {
            for (int16_t m = first; m <= last; ++m)
                SetBarlines(m, true, true, leftCode, rightCode);
        } else {
            SetBarlines(first, true, false, leftCode, rightCode);
            SetBarlines(last, false, true, leftCode, rightCode);
        }
    }
    StorePlayFormMarks(Checked(dialog, kPlayRepeatsCheck));
    // The page is laid out after the codes are written, so that it works from the new barlines.
    LayOutPageSystems(0);
    ResetSelection(1);
    CurrentDocument->header.modified = 1;
    InvalidateScore();
    EndDialog(dialog, 1);
}

// ---------------------------------------------------------------------------
// Coda Phrases

int16_t CaretMeasure()
{
    return static_cast<int16_t>(CurrentView ? CurrentView->caretMeasure : 0);
}

void InitCoda(HWND dialog)
{
    Filling = true;
    const MeasureNode* node = DocumentMeasure(CaretMeasure());
    const uint8_t coda = node ? node->attr.coda[0] : 0;
    const int phrase = coda & 0x0F;
    // The present bit is tested as well as the number, since an empty byte would otherwise look
    // like phrase 0. The byte 0x83 selects radio button 1689; numbers above 9 count as no phrase.
    const int radio = (coda & kPhrasePresent) && phrase <= kCodaSignPhrase ? kFirstPhraseRadio + phrase
                                                                          : kNoPhraseRadio;
    CheckRadioButton(dialog, kFirstPhraseRadio, kNoPhraseRadio, radio);
    Check(dialog, kPlayPhrasesCheck, !(CurrentSettings->PlaybackFlags & kPlayNoForm));
    SmallNoteText(dialog);
    StyleCopy = CurrentSettings->codaStyle;
    Filling = false;
}

// The width of a phrase's words in the phrases' style, in score units.
int PhraseTextWidth(int phrase)
{
    wchar_t text[33] = L"";
    const int length = LoadStringW(GetModuleHandleW(nullptr), kPhraseStrings + phrase, text, 33);
    if (length <= 0)
        return 0;
    HDC screen = GetDC(nullptr);
    // The text is measured in a memory context. The screen context is needed only to create it and
    // is given back at once.
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!dc)
        return 0;
    // The font is chosen at its scaled size and the measured width is scaled back at the end,
    // which brings the result to score units.
    HFONT previous = SelectScoreFont(static_cast<int16_t>(StyleCopy.font), dc,
                                     ScaleY(static_cast<int16_t>(StyleCopy.size)), StyleCopy.style);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, length, &extent);
    // The earlier font goes back in before the context is deleted, so that the score font is no
    // longer selected there.
    if (previous)
        SelectObject(dc, previous);
    DeleteDC(dc);
    // The width is cut at 32767 because a larger one would turn negative in 16 bits.
    return UnscaleX(static_cast<int16_t>(std::min<LONG>(extent.cx, 32767)));
}

void CodaOk(HWND dialog)
{
    const int16_t measure = CaretMeasure();
    SelectStaffMeasureRange(kChangeMeasureSetting, measure, measure, 0, 0);
    CurrentSettings->codaStyle = StyleCopy;
    if (MeasureNode* node = DocumentMeasure(measure)) {
        uint8_t* coda = node->attr.coda;
        // Stays -1 when the button for no phrase is set, and the mark is then removed.
        int phrase = -1;
        for (int i = 0; i <= kCodaSignPhrase; ++i)
            if (Checked(dialog, kFirstPhraseRadio + i))
                phrase = i;
        int16_t x = 0;
        coda[0] &= kPhraseKeptBits;
        coda[1] = 0;
        if (phrase >= 0) {
            // The two signs stand at the left margin, while words end at the right one: a content
            // width of 200 and words 60 wide give x = 200 - 60 - 6 = 134.
            if (phrase == kSegnoPhrase || phrase == kCodaSignPhrase)
                x = kPhraseMargin;
            else
                x = static_cast<int16_t>(node->attr.contentWidth - PhraseTextWidth(phrase) - kPhraseMargin);
            coda[0] |= static_cast<uint8_t>(kPhrasePresent | phrase);
            coda[1] = kPhraseLine;
        }
        // The position is stored low byte first. Words wider than the measure give a negative x,
        // whose sign is held in the high byte.
        coda[2] = static_cast<uint8_t>(x & 0xFF);
        coda[3] = static_cast<uint8_t>((x >> 8) & 0xFF);
    }
    StorePlayFormMarks(Checked(dialog, kPlayPhrasesCheck));
    CurrentDocument->header.modified = 1;
    InvalidateScore();
    EndDialog(dialog, 1);
}

} // namespace

uint8_t BarlineCodeOfButton(int button)
{
    // The tables are indexed by the distance from the first picture of the side: button 1678 gives
    // kRightCodes[1], which is 4. Buttons outside both rows give 0.
    if (button >= kFirstLeftPicture && button < kFirstRightPicture)
        return kLeftCodes[button - kFirstLeftPicture];
    if (button >= kFirstRightPicture && button <= kLastPicture)
        return kRightCodes[button - kFirstRightPicture];
    return 0;
}

void DrawBarlinePicture(const DRAWITEMSTRUCT* item)
{
    if (!item)
        return;
    const int id = static_cast<int>(item->CtlID);
    const bool chosen = id == ChosenLeft || id == ChosenRight;
    RECT rect = item->rcItem;
    FillRect(item->hDC, &rect, GetSysColorBrush(COLOR_BTNFACE));
    Draw3DFrame(&rect, item->hDC, chosen ? 0 : 1);
    // A picture that is not chosen is drawn one pixel further up and left, so the chosen one looks
    // pressed in together with its frame.
    const int shift = chosen ? 0 : -1;
    // Picture 1671 uses bitmap 790, and the others follow in the same order.
    DrawBitmapResource(item->hDC, static_cast<uint16_t>(id - kPictureBitmapOffset), rect.left + 8 + shift,
                       rect.top + 7 + shift, SRCCOPY);
    if (item->itemState & ODS_FOCUS) {
        RECT focus = rect;
        InflateRect(&focus, -2, -2);
        DrawFocusRect(item->hDC, &focus);
    }
}

INT_PTR CALLBACK MeasureEndingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitEndings(dialog);
        // InitEndings has already set the focus to the first range field, and FALSE leaves it
        // there.
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == IDOK) {
            EndingsOk(dialog);
            return TRUE;
        }
        if (id == IDCANCEL || id == kDialogHelpButton)
            return MeasureDialogMessage(dialog, message, wParam, lParam);
        // The range fields get their notifications before the buttons are looked at. While the
        // dialog is being filled, nothing goes further than this line.
        if (Filling || MeasureRangeCommand(dialog, EndingRange, wParam))
            return TRUE;
        if (code != BN_CLICKED)
            return TRUE;
        if (id >= kFirstEndingBox && id < kFirstEndingBox + kEndingBoxes)
            EndingBoxClicked(dialog);
        else if (id == kLockCheck)
            EnableEndingChoices(dialog, CheckedEndings(dialog));
        else if (id == kFontButton)
            ChooseTextFont(dialog, &StyleCopy);
        return TRUE;
    }
    default:
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
}

INT_PTR CALLBACK BarlineTypesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitBarlines(dialog);
        return FALSE;
    case WM_DRAWITEM:
        // Drawing requests for the twelve pictures are handled here and others are passed on.
        if (wParam >= static_cast<WPARAM>(kFirstLeftPicture) && wParam <= static_cast<WPARAM>(kLastPicture)) {
            DrawBarlinePicture(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (id == IDOK) {
            BarlinesOk(dialog);
            return TRUE;
        }
        if (id == IDCANCEL || id == kDialogHelpButton)
            return MeasureDialogMessage(dialog, message, wParam, lParam);
        if (Filling || MeasureRangeCommand(dialog, BarlineRange, wParam))
            return TRUE;
        if (code != BN_CLICKED)
            return TRUE;
        if (id >= kFirstLeftPicture && id <= kLastPicture)
            PictureClicked(dialog, id);
        else if (id == kSelectedMeasuresRadio || id == kRangeRadio)
            ChooseRangeOrSelection(dialog, id == kRangeRadio);
        return TRUE;
    }
    default:
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
}

INT_PTR CALLBACK CodaPhrasesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitCoda(dialog);
        // InitCoda sets no focus, so TRUE leaves that to the dialog manager.
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDOK) {
            CodaOk(dialog);
            return TRUE;
        }
        if (id == IDCANCEL || id == kDialogHelpButton)
            return MeasureDialogMessage(dialog, message, wParam, lParam);
        if (!Filling && id == kFontButton && HIWORD(wParam) == BN_CLICKED)
            ChooseTextFont(dialog, &StyleCopy);
        return TRUE;
    }
    default:
        return MeasureDialogMessage(dialog, message, wParam, lParam);
    }
}

int RunMeasureEndingsDialog()
{
    if (!CurrentDocument || !CurrentSettings)
        return 0;
    if (SelectionInUse())
        RecomputeSelectionBounds();
    const int16_t result = RunDialogWithHelp(kEndingsDialog, MeasureEndingsDialogProc, kEndingsHelp);
    // The document is tested again because the dialog has run its own message loop since the first
    // test.
    if (result != 1 || !CurrentDocument)
        return result;
    // An ending with its own text: the text is edited in the score.
    const MeasureNode* node = DocumentMeasure(EndingTextMeasure);
    // The passes are tested too, so that a measure whose ending was just removed opens no editor.
    if (node && node->attr.endingPasses && (node->attr.flags & kMeasureEndingText)) {
        EnsureGraphicsPalette();
        CreateEndingTextEditor();
    }
    return result;
}

int RunBarlineTypesDialog()
{
    if (!CurrentDocument || !CurrentSettings)
        return 0;
    return RunDialogWithHelp(kBarlinesDialog, BarlineTypesDialogProc, kBarlinesHelp);
}

int RunCodaPhrasesDialog()
{
    if (!CurrentDocument || !CurrentSettings)
        return 0;
    return RunDialogWithHelp(kCodaDialog, CodaPhrasesDialogProc, kCodaHelp);
}

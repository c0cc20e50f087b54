// View > Spacing Defaults: the beam stem length and thickness, the tie
// offsets and the four measure spacing values of the current score, which
// new scores take as well.

#include "dialogs/Dialogs.h"

#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Edits eight spacing numbers through one table: a row of kFields gives a control and its range,
// and Word finds the matching number in a SpacingDefaults value. Opening fills the fields from the
// current score, and typing checks the changed field against its row. OK starts again from the
// score's values, replaces those with a valid entry, and stores the result in both
// PreferenceSpacing and the score's settings before the new layout and repaint.
constexpr uint16_t kSpacingDefaultsDialog = 2110;
constexpr uint32_t kSpacingDefaultsHelp = 296;
constexpr int kNoteText = 1003;
constexpr int kPictureFrame = 2134;
constexpr uint16_t kSpacingPicture = 711;

struct SpacingField {
    int id;
    int16_t minimum;
    int16_t maximum;
};

// In the order of SpacingDefaults' words.
constexpr SpacingField kFields[8] = {
    {2112, 0, 16},   // beam stem length, half spaces
    {2114, 1, 400},  // beam thickness, percent of a half space
    {2116, 0, 8},    // horizontal tie offset, quarter spaces
    {2118, 0, 8},    // vertical tie offset, quarter spaces
    {2120, 0, 8},    // measure spacing 1-4, half spaces
    {2121, 0, 8},
    {2122, 0, 8},
    {2133, 0, 8},
};
constexpr int kThicknessField = 2114;
// The table allows 1 while typing, since the "3" on the way to "30" must be accepted; the minimum
// of 25 applies only on OK.
constexpr int16_t kThinnestBeamOnOk = 25;

// Set while OpenSpacingDefaults writes the fields, so that the change notifications this causes do
// not run the range check on stored values.
bool Filling = false;

// Gives a separate copy, so edits to it reach the score only when AcceptSpacingDefaults writes
// them back.
SpacingDefaults ScoreSpacing()
{
    const ScoreSettings& s = *CurrentSettings;
    return {s.beamStemLength, s.beamThickness, s.tieOffsetX, s.tieOffsetY,
            {s.measureSpacing[0], s.measureSpacing[1], s.measureSpacing[2], s.measureSpacing[3]}};
}

int16_t* Word(SpacingDefaults& values, int index)
{
    // Indexes 0 to 3 step through the words that begin at beamStemLength, which must stay adjacent
    // and in the order of kFields; 4 to 7 go to the array, so 6 is measureSpacing[2]. The pointer
    // refers into the caller's value.
    return index < 4 ? &(&values.beamStemLength)[index] : &values.measureSpacing[index - 4];
}

void OpenSpacingDefaults(HWND dialog)
{
    Filling = true;
    SpacingDefaults values = ScoreSpacing();
    for (int i = 0; i < 8; ++i)
        SetDlgItemInt(dialog, kFields[i].id, static_cast<UINT>(*Word(values, i)), TRUE);
    Filling = false;
    if (HWND note = GetDlgItem(dialog, kNoteText); note && SmallUiFont)
        SendMessageW(note, WM_SETFONT, reinterpret_cast<WPARAM>(SmallUiFont), FALSE);
}

// The picture of the four measure spacing values at the top left of its
// frame (an owner-drawn static).
void PaintPicture(const DRAWITEMSTRUCT* item)
{
    HBITMAP picture = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kSpacingPicture));
    if (!picture)
        return;
    HDC memory = CreateCompatibleDC(item->hDC);
    if (memory) {
        // The bitmap that was selected before is kept, because it has to go back into the memory
        // DC before that DC and the picture are deleted.
        HGDIOBJ previous = SelectObject(memory, picture);
        BITMAP info{};
        GetObjectW(picture, sizeof info, &info);
        // Copies the picture at its own size, without scaling it to the frame.
        BitBlt(item->hDC, item->rcItem.left, item->rcItem.top, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
        DeleteDC(memory);
    }
    DeleteObject(picture);
}

bool AcceptSpacingDefaults(HWND dialog)
{
    // A nonzero result keeps the dialog open with nothing stored.
    if (ClampDlgItemInt(dialog, kThicknessField, kThinnestBeamOnOk, 400) != 0)
        return false;
    SpacingDefaults values = ScoreSpacing();
    for (int i = 0; i < 8; ++i) {
        BOOL number = FALSE;
        const int value = static_cast<int>(GetDlgItemInt(dialog, kFields[i].id, &number, TRUE));
        // A blank field leaves number FALSE, and a stem length of 17 exceeds its maximum of 16; in
        // both cases the score's present value is kept.
        if (number && value >= kFields[i].minimum && value <= kFields[i].maximum)
            *Word(values, i) = static_cast<int16_t>(value);
    }
    PreferenceSpacing = values;
    ScoreSettings& s = *CurrentSettings;
    s.beamStemLength = values.beamStemLength;
    s.beamThickness = values.beamThickness;
    s.tieOffsetX = values.tieOffsetX;
    s.tieOffsetY = values.tieOffsetY;
    for (int i = 0; i < 4; ++i)
        s.measureSpacing[i] = values.measureSpacing[i];
    // The layout has to follow the assignments above, so that it works with the new spacing.
    LayOutPageSystems(0);
    CurrentDocument->header.modified = 1;
    InvalidateScore();
    return true;
}

} // namespace

INT_PTR CALLBACK SpacingDefaultsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        OpenSpacingDefaults(dialog);
        return TRUE;
    case WM_DRAWITEM:
        // For WM_DRAWITEM, wParam holds the control's ID, and lParam points to the drawing data.
        if (wParam == kPictureFrame) {
            PaintPicture(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        switch (id) {
        case IDOK:
            if (AcceptSpacingDefaults(dialog))
                EndDialog(dialog, 1);
            return TRUE;
        default:
            break;
        }
        // A changed field is held to the range of its own row. Commands that match no row, Cancel
        // among them, go on to DialogCommonMessage.
        if (HIWORD(wParam) == EN_CHANGE && !Filling)
            for (const SpacingField& field : kFields)
                if (field.id == id) {
                    ClampDlgItemInt(dialog, id, field.minimum, field.maximum);
                    return TRUE;
                }
        return DialogCommonMessage(dialog, message, wParam);
    }
    default:
        return DialogCommonMessage(dialog, message, wParam);
    }
}

int RunSpacingDefaultsDialog()
{
    // Filling the fields reads CurrentSettings and OK marks CurrentDocument as modified, both
    // without a test, so the dialog opens only when both exist.
    if (!CurrentDocument || !CurrentSettings)
        return 0;
    return RunDialogWithHelp(kSpacingDefaultsDialog, SpacingDefaultsDialogProc, kSpacingDefaultsHelp);
}

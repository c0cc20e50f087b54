// The Color panel: the current score's sixteen colours as swatches. A click
// gives the colour to the current tool, or, with the selection tool or a
// clef tool, to the selected objects; a double click on one of the fourteen
// presets edits that colour. The swatch of the colour in force for the tool
// is shown pressed.

#include "frame/PanelTables.h"

#include "dialogs/PanelDialogs.h"
#include "render/Render.h"

#define SWATCH(b)                                                                                           \
    {((b) % 2) * 20, ((b) / 2) * 20, ((b) % 2) * 20 + 20, ((b) / 2) * 20 + 20, 0, 0, 0, 0, 0, 15 - (b), \
     L"Color Preset. Double-click to change."}
PaletteButton ColorButtons[kColorButtonCount] = {
    SWATCH(0), SWATCH(1), SWATCH(2), SWATCH(3), SWATCH(4), SWATCH(5), SWATCH(6), SWATCH(7),
    SWATCH(8), SWATCH(9), SWATCH(10), SWATCH(11), SWATCH(12), SWATCH(13),
    {0, 140, 20, 160, 0, 0, 0, 0, 0, 1, L"White Color"},
    {20, 140, 40, 160, 0, 0, 0, 0, 0, 0, L"Black Color"},
};
#undef SWATCH

namespace {

constexpr int kPresetSwatches = 14;
constexpr int kObjectChoice = 4;
constexpr int kFirstVoiceChoice = 6;
constexpr int kVoices = 8;
constexpr DWORD kSelectionFlash = 500;

// The sixteen standard colours shown while no score is open.
constexpr COLORREF kStandardColors[16] = {
    RGB(0, 0, 0),       RGB(0xFF, 0xFF, 0xFF), RGB(0xC0, 0xC0, 0xC0), RGB(0x7F, 0x7F, 0x7F),
    RGB(0xFF, 0, 0xFF), RGB(0x7F, 0, 0x7F),    RGB(0xFF, 0xFF, 0),    RGB(0x7F, 0x7F, 0),
    RGB(0, 0xFF, 0),    RGB(0, 0x7F, 0),       RGB(0, 0xFF, 0xFF),    RGB(0, 0x7F, 0x7F),
    RGB(0, 0, 0xFF),    RGB(0, 0, 0x7F),       RGB(0xFF, 0, 0),       RGB(0x7F, 0, 0),
};

int Highlight = -1;

bool VoiceColouredKind(int kind)
{
    return kind == 0 || kind == 1 || kind == 3 || kind == 8;
}

// The voice whose colour a voice-coloured tool shows: the view's current
// voice, or the first when it works on all voices (a click then sets all
// eight alike).
int ShownVoice()
{
    const uint16_t voice = CurrentView ? CurrentView->currentVoice : 0;
    return voice < kVoices ? voice : 0;
}

HWND PanelWindow()
{
    return OpenPanelWindow(kColorPanelWindow);
}

// Draws swatches on a context of the panel's window, which is reset to the
// stock objects afterwards.
void RedrawSwatches(int first, int second)
{
    HWND window = PanelWindow();
    if (!window)
        return;
    HDC dc = GetDC(window);
    if (!dc)
        return;
    if (first >= 0)
        DrawColorSwatch(first, dc);
    if (second >= 0 && second != first)
        DrawColorSwatch(second, dc);
    SelectStockObjects(dc);
    ReleaseDC(window, dc);
}

// Makes a swatch the highlighted one (or none for -1), redrawing both.
void SetHighlight(int button)
{
    if (button == Highlight)
        return;
    const int previous = Highlight;
    if (previous >= 0)
        ColorButtons[previous].pressed = 0;
    if (button >= 0)
        ColorButtons[button].pressed = 1;
    Highlight = button;
    RedrawSwatches(previous, button);
}

int SwatchOfIndex(int colourIndex)
{
    for (int b = 0; b < kColorButtonCount; ++b)
        if (ColorButtons[b].code == colourIndex)
            return b;
    return -1;
}

void ColourTheTool(int button)
{
    SetHighlight(button);
    const uint8_t index = static_cast<uint8_t>(ColorButtons[button].code);
    if (VoiceColouredKind(CurrentToolKind)) {
        if (CurrentView->singleVoiceMode && CurrentView->currentVoice < kVoices) {
            CurrentColors->choice[kFirstVoiceChoice + CurrentView->currentVoice] = index;
        } else {
            for (int v = 0; v < kVoices; ++v)
                CurrentColors->choice[kFirstVoiceChoice + v] = index;
        }
    } else {
        CurrentColors->choice[kObjectChoice] = index;
    }
}

// Repaints what the selection covers: the display pane when a selected
// measure lies on the first system of the page shown, else the selected
// measures through the score window.
void RepaintSelection()
{
    if (!CurrentSelection || CurrentSelection->rangeCount == 0)
        return;
    HWND score = ActiveScoreWindow;
    if (!score || !IsWindow(score))
        return;
    bool onFirstSystem = false;
    if (const PageNode* page = GetPageNode(static_cast<int16_t>(CurrentView->currentPage)))
        if (const SystemNode* system = GetSystemNode(static_cast<int16_t>(page->firstSystem))) {
            const int first = system->firstMeasure;
            const int last = system->firstMeasure + system->measureCount;
            onFirstSystem = CurrentSelection->firstMeasure <= last && CurrentSelection->lastMeasure >= first;
        }
    if (onFirstSystem) {
        if (HWND pane = GetDlgItem(score, kDisplayPaneId))
            InvalidateRect(pane, nullptr, FALSE);
    } else {
        SendMessageW(score, kMsgSelectionRemoved, 0, 0);
    }
}

void ColourTheSelection(HDC dc, int button)
{
    const DWORD pressed = GetTickCount();
    ColorButtons[button].pressed = 1;
    DrawColorSwatch(button, dc);
    SetSelectionColor(static_cast<uint8_t>(ColorButtons[button].code));
    while (GetTickCount() - pressed < kSelectionFlash)
        Sleep(10);
    ColorButtons[button].pressed = button == Highlight ? 1 : 0;
    DrawColorSwatch(button, dc);
    RepaintSelection();
}

// A double click on a preset edits its colour; true when a colour was chosen.
bool EditPreset(HDC dc, int button)
{
    const int index = ColorButtons[button].code;
    PaletteBusy = 1;
    EnableToolWindows(0);
    const int32_t chosen = ChooseCustomColor(WindowTable[kFrameWindow].window, CurrentColors->custom[index]);
    EnableToolWindows(1);
    PaletteBusy = 0;
    if (chosen < 0)
        return false;
    CurrentColors->custom[index] = static_cast<COLORREF>(chosen);
    DrawColorSwatch(button, dc);
    InvalidateScore();
    return true;
}

void Click(HDC dc, uint32_t point)
{
    if (!CurrentColors || !CurrentDocument || !CurrentView)
        return;
    const int hit = HitPanelButton(ColorButtons, kColorButtonCount, point);
    if (hit < 0)
        return;
    if (DoubleClickFlag && hit < kPresetSwatches && EditPreset(dc, hit))
        return;
    if (CurrentView->tool >= 3 && CurrentToolKind != 4)
        ColourTheTool(hit);
    else
        ColourTheSelection(dc, hit);
}

} // namespace

int ColorPanelHighlight()
{
    return Highlight;
}

void DrawColorSwatch(int button, HDC dc)
{
    if (!dc || button < 0 || button >= kColorButtonCount)
        return;
    const PaletteButton& swatch = ColorButtons[button];
    RECT rect = PaletteButtonRect(swatch);
    FillButtonFace(&rect, swatch.pressed ? 0 : 1, dc);
    if (swatch.pressed)
        OffsetRect(&rect, 1, 1);
    const int w = (rect.right - rect.left - 8) / 2 + 1;
    const int index = swatch.code & 15;
    const COLORREF colour = CurrentColors ? CurrentColors->custom[index] : kStandardColors[index];
    HPEN pen = CreatePen(PS_SOLID, w, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    const int inset = 4 + w / 2;
    Rectangle(dc, rect.left + inset, rect.top + inset, rect.right - inset, rect.bottom - inset);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    RECT frame = rect;
    InflateRect(&frame, -4, -4);
    FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void SyncColorPanel()
{
    if (!CurrentView || !CurrentColors || CurrentView->tool < 3 || CurrentToolKind == 4) {
        SetHighlight(-1);
        return;
    }
    const int index = VoiceColouredKind(CurrentToolKind) ? CurrentColors->choice[kFirstVoiceChoice + ShownVoice()]
                                                         : CurrentColors->choice[kObjectChoice];
    SetHighlight(SwatchOfIndex(index & 15));
}

void ColorPanelProc(HDC dc, int operation, uint32_t parameter)
{
    switch (operation) {
    case kPanelPaint:
        if (!dc)
            break;
        DrawPanelTitleStrip(dc, kColorPanelWindow);
        for (int b = 0; b < kColorButtonCount; ++b)
            DrawColorSwatch(b, dc);
        break;
    case kPanelClick:
        Click(dc, parameter);
        break;
    default:
        break;
    }
}

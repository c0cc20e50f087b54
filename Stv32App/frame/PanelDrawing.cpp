// What the single-choice panels share: the faces of their buttons drawn from
// the face tables, the hit test and the window of an open panel.

#include "frame/PanelTables.h"

#include "render/Render.h"

namespace {

// Draws and hit-tests buttons from two parallel tables, one of positions and pressed flags, one of
// faces. PaintPanelButtons fills each plain button and lets DrawPanelFaceInk add glyphs or text,
// while bitmap faces go to the bitmap routines. The pressed flags are the only record of a panel's
// choice: MovePanelChoice changes them and invalidates the window, and the next paint shows the
// result.
constexpr int kDynamicsCentre = 20;

void DrawGlyphs(HDC dc, const PaletteButton& button, const PanelFace& face, int16_t font)
{
    // A negative index means there is no font to draw with, so the button stays blank.
    if (font < 0)
        return;
    HFONT previous = SelectScoreFont(font, dc, face.size, 0);
    for (const PanelGlyph& glyph : face.glyphs)
        if (glyph.code)
            DrawMusicGlyph(dc, button.left + glyph.x, button.bottom + glyph.y, glyph.code);
    SelectObject(dc, previous);
}

// Music-font characters centred on one x, each as its glyph.
void DrawCentred(HDC dc, const PaletteButton& button, const PanelFace& face)
{
    if (!face.text)
        return;
    wchar_t text[8];
    int length = 0;
    // Symbol fonts keep their characters at 0xF000 and up, so 0x66 becomes 0xF066. The cast keeps
    // bytes above 127 from turning negative. Characters after the seventh are dropped.
    for (const char* c = face.text; *c && length < 7; ++c)
        text[length++] = static_cast<wchar_t>(0xF000 + static_cast<uint8_t>(*c));
    text[length] = 0;
    HFONT previous = SelectScoreFont(MusicFontIndex, dc, face.size, 0);
    SIZE extent = {};
    GetTextExtentPoint32W(dc, text, length, &extent);
    // The centring is done by hand below, so the context must align left: a text 14 wide starts at
    // 13.
    const UINT align = SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    TextOutW(dc, kDynamicsCentre - extent.cx / 2, button.bottom + 7, text, length);
    SetTextAlign(dc, align);
    SelectObject(dc, previous);
}

void DrawText(HDC dc, const PaletteButton& button, const PanelFace& face)
{
    if (!face.text)
        return;
    wchar_t text[16];
    int length = 0;
    for (const char* c = face.text; *c && length < 15; ++c)
        text[length++] = static_cast<wchar_t>(static_cast<uint8_t>(*c));
    text[length] = 0;
    HFONT previous = SelectScoreFont(RequiredFaceIndexes[kFaceTahoma], dc, face.size, 0);
    const UINT align = SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    TextOutW(dc, button.left + 20, button.bottom + 6, text, length);
    SetTextAlign(dc, align);
    SelectObject(dc, previous);
}

} // namespace

void DrawPanelFaceInk(HDC dc, const PaletteButton& button, const PanelFace& face)
{
    if (!dc)
        return;
    switch (face.kind) {
    case kFaceGlyphs:
        DrawGlyphs(dc, button, face, MusicFontIndex);
        break;
    case kFaceChordFont:
        DrawGlyphs(dc, button, face, RequiredFaceIndexes[kFaceFretsA]);
        break;
    case kFaceCentred:
        DrawCentred(dc, button, face);
        break;
    case kFaceText:
        DrawText(dc, button, face);
        break;
    default:
        break;
    }
}

// Entry b of buttons and of faces describe the same button, so both tables need at least count
// entries.
void PaintPanelButtons(HDC dc, const PaletteButton* buttons, const PanelFace* faces, int count,
                       uint16_t bitmapBase)
{
    if (!dc || !buttons || !faces)
        return;
    for (int b = 0; b < count; ++b) {
        const PaletteButton& button = buttons[b];
        const PanelFace& face = faces[b];
        // Line-style samples are left to the panel; DrawPanelFaceInk has no case for them either.
        if (face.kind == kFaceLineStyle)
            continue;
        if (face.kind == kFaceBitmap) {
            if (button.pressed) {
                RECT rect = PaletteButtonRect(button);
                DrawFrameWithImage(&rect, &button, bitmapBase, 0, dc);
            } else {
                DrawPaletteButton(&button, 1, dc, bitmapBase);
            }
            continue;
        }
        const RECT rect = PaletteButtonRect(button);
        // The filled face covers what was there, so it has to come before the ink.
        FillButtonFace(&rect, !button.pressed, dc);
        DrawPanelFaceInk(dc, button, face);
    }
}

int HitPanelButton(const PaletteButton* buttons, int count, uint32_t point)
{
    // Each half is read as signed, so 0xFFFE is -2 and a point outside the client area hits no
    // button by wrapping round.
    const POINT at = {static_cast<int16_t>(point & 0xFFFF), static_cast<int16_t>(point >> 16)};
    for (int b = 0; b < count; ++b) {
        const RECT rect = PaletteButtonRect(buttons[b]);
        if (PtInRect(&rect, at))
            return b;
    }
    return -1;
}

HWND OpenPanelWindow(int index)
{
    if (index < kFirstPaletteWindow || index > kColorPanelWindow)
        return nullptr;
    const WindowEntry& entry = WindowTable[index];
    return entry.open && entry.window && IsWindow(entry.window) ? entry.window : nullptr;
}

int PressedButton(const PaletteButton* buttons, int count)
{
    for (int b = 0; b < count; ++b)
        if (buttons[b].pressed)
            return b;
    return -1;
}

// A hit of -1 is refused, so the result of HitPanelButton can be passed in unchecked. Without an
// open window the choice still changes and shows when the panel is next painted.
bool MovePanelChoice(PaletteButton* buttons, int count, int hit, int index)
{
    if (hit < 0 || hit >= count || buttons[hit].pressed)
        return false;
    for (int b = 0; b < count; ++b)
        buttons[b].pressed = 0;
    buttons[hit].pressed = 1;
    if (HWND window = OpenPanelWindow(index))
        InvalidateRect(window, nullptr, TRUE);
    return true;
}

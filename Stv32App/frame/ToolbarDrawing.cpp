// The toolbar's buttons as drawn: bitmap buttons whose black pixels take the
// button-text colour (or the shadow colour when grey), the text buttons of
// the font, size, split point and transcription value, and the web link.

#include "frame/Frame.h"

#include "midi/MidiServices.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// A tool's bitmap is the resource numbered base plus tool, so tool 3 loads 2501. The bitmap
// resources therefore have to follow the order of the tool numbers.
constexpr uint16_t kToolBitmapBase = 2498;
// A ternary raster operation: black source pixels take the brush selected in the DC, white ones
// leave the destination as it is. That is how one bitmap serves both the enabled and the grey
// look.
constexpr DWORD kBrushWhereBlack = 0xB8074A;
constexpr UINT kSplitFormatString = 10933;
constexpr UINT kTranscriptionString = 10934;
constexpr UINT kWebLinkLabelString = 10936;
constexpr uint16_t kFontTool = 40;
constexpr uint16_t kFontSizeTool = 41;
constexpr uint16_t kSplitPointTool = 80;
constexpr uint16_t kTranscriptionTool = 81;

// The note glyphs of the transcription values half note to 128th note.
constexpr wchar_t kResolutionGlyphs[] = {L'h', L'q', L'e', L'x', L'r', 0xC6, 0x8D};

COLORREF InkColour(int enabled)
{
    return GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_BTNSHADOW);
}

// An index of zero or below falls back to 0, the first font of the list.
int16_t TimesFaceIndex()
{
    return RequiredFaceIndexes[kFaceTimes] > 0 ? RequiredFaceIndexes[kFaceTimes] : 0;
}

// The face name of a font of the list and its character set.
bool FontFace(int16_t font, wchar_t* face, size_t capacity, BYTE* charset)
{
    // Cleared first, so a false return leaves an empty name. The charset is untouched in that
    // case, so the caller has to preset it.
    face[0] = 0;
    if (!FontList || font < 0 || font >= FontListCount)
        return false;
    // The list is a global memory handle and the pointer holds only while it is locked, so name
    // and charset are copied out before the unlock.
    const auto* records = static_cast<const LOGFONTW*>(GlobalLock(FontList));
    if (!records)
        return false;
    lstrcpynW(face, records[font].lfFaceName, static_cast<int>(capacity));
    *charset = records[font].lfCharSet;
    GlobalUnlock(FontList);
    return true;
}

bool DocumentOpen()
{
    return CurrentDocument && CurrentView && CurrentSettings;
}

uint8_t ViewTool()
{
    return CurrentView ? CurrentView->tool : 0;
}

} // namespace

// Centres the text on x. Text that is too wide loses characters from its end, and nothing is drawn
// when not even one character fits.
void DrawFittedText(HDC dc, int x, int baseline, int width, const wchar_t* text)
{
    if (!text || !text[0])
        return;
    int length = lstrlenW(text);
    SIZE extent = {};
    // On leaving by the break, extent belongs to exactly the characters that remain, and the
    // centring below relies on that.
    while (length > 0) {
        GetTextExtentPoint32W(dc, text, length, &extent);
        if (extent.cx <= width)
            break;
        --length;
    }
    if (length <= 0)
        return;
    const UINT align = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    // The alignment is left, so half the measured width is taken off: a text 30 wide at x 50
    // starts at 35.
    TextOutW(dc, x - extent.cx / 2, baseline, text, length);
    SetTextAlign(dc, align);
}

void DrawBitmapTool(const RECT* rect, uint16_t tool, int up, int enabled, HDC dc)
{
    if (!rect || !dc)
        return;
    RECT face = *rect;
    // With the flag at 0 neither frame nor face is painted, only the bitmap on whatever background
    // is there. The setup dialog's previews use this.
    if (ToolButtonFrames) {
        if (!up) {
            Draw3DFrame(&face, dc, 0);
            // The face shrinks to lie inside the pressed frame, so the fill below does not paint
            // over it.
            face.left += 2;
            face.right -= 2;
            face.bottom -= 2;
            face.top += 1;
        }
        FillButtonFace(&face, up, dc);
    }
    HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kToolBitmapBase + tool));
    if (!bitmap)
        return;
    BITMAP info = {};
    GetObjectW(bitmap, sizeof info, &info);
    // Centred in the face: a bitmap 16 wide in a face from 0 to 24 starts at 4. A pressed button
    // moves it one pixel right and down.
    int x = (face.left + face.right - info.bmWidth) / 2;
    int y = (face.top + face.bottom - info.bmHeight) / 2;
    if (!up) {
        ++x;
        ++y;
    }
    HBRUSH brush = CreateSolidBrush(InkColour(enabled));
    HGDIOBJ previous = SelectObject(dc, brush);
    BlitBitmap(dc, bitmap, x, y, kBrushWhereBlack);
    // The brush has to leave the DC before it is deleted, as GDI does not delete a brush that is
    // still selected.
    SelectObject(dc, previous);
    DeleteObject(brush);
    DeleteObject(bitmap);
}

// The font and size buttons show ShownToolFont and ShownToolSize, which DrawToolbar sets just
// before calling. DrawToolSample does not set them, so a sample shows the values last stored.
void DrawTextTool(int up, const RECT* rect, uint16_t tool, int enabled, HDC dc)
{
    if (!rect || !dc)
        return;
    FillButtonFace(rect, up, dc);
    int x = (rect->left + rect->right) / 2;
    int baseline = rect->top + 18;
    if (!up) {
        ++x;
        ++baseline;
    }
    // One saved state covers the alignment, background mode, colour and font changed below.
    const int saved = SaveDC(dc);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, InkColour(enabled));
    if (SmallUiFont)
        SelectObject(dc, SmallUiFont);
    const int width = rect->right - rect->left - 4;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HFONT made = nullptr;
    wchar_t text[128] = L"";
    switch (tool) {
    case kFontTool: {
        BYTE charset = DEFAULT_CHARSET;
        FontFace(ShownToolFont, text, 128, &charset);
        // A Shift-JIS face name needs a font with Japanese characters, so one is made by charset
        // alone, without a face name.
        if (charset == SHIFTJIS_CHARSET) {
            made = CreateFontW(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, nullptr);
            if (made)
                SelectObject(dc, made);
        }
        DrawFittedText(dc, x, baseline, width, text);
        break;
    }
    case kFontSizeTool:
        wsprintfW(text, L"%d", ShownToolSize);
        DrawFittedText(dc, x, baseline, width, text);
        break;
    case kSplitPointTool: {
        wchar_t format[32] = L"";
        wchar_t name[16] = L"";
        LoadStringW(instance, kSplitFormatString, format, 32);
        FormatNoteName(name, 16, RecordSettings.SplitPitch);
        wsprintfW(text, format, name);
        DrawFittedText(dc, x, baseline, width, text);
        break;
    }
    case kTranscriptionTool: {
        LoadStringW(instance, kTranscriptionString, text, 128);
        // An index past the seven glyphs falls back to 3, the 16th note.
        const int index = ShortestNoteIndex < sizeof kResolutionGlyphs / sizeof kResolutionGlyphs[0]
                              ? ShortestNoteIndex
                              : 3;
        // Symbol fonts keep their characters from 0xF000 up, so 'x' (0x78) becomes 0xF078.
        const wchar_t glyph = static_cast<wchar_t>(0xF000 + kResolutionGlyphs[index]);
        const int length = lstrlenW(text);
        SIZE words = {};
        GetTextExtentPoint32W(dc, text, length, &words);
        // Words and glyph use different fonts, so each is measured in its own. The text font is
        // kept here to be selected again for the words.
        HGDIOBJ small = GetCurrentObject(dc, OBJ_FONT);
        HFONT before = SelectScoreFont(MusicFontIndex, dc, 12, 0);
        SIZE note = {};
        GetTextExtentPoint32W(dc, &glyph, 1, &note);
        SelectObject(dc, small);
        // The two widths are centred as one: words of 40 and a note of 10 at x 60 start at 35,
        // with the glyph at 75.
        const int left = x - (words.cx + note.cx) / 2;
        TextOutW(dc, left, baseline, text, length);
        SelectScoreFont(MusicFontIndex, dc, 12, 0);
        TextOutW(dc, left + words.cx, baseline, &glyph, 1);
        SelectObject(dc, before);
        break;
    }
    default:
        break;
    }
    // Restoring also takes the made font out of the DC, so it has to come before the deletion.
    RestoreDC(dc, saved);
    if (made)
        DeleteObject(made);
}

void DrawWebLinkTool(int up, int enabled, HDC dc, const RECT* rect)
{
    if (!rect || !dc)
        return;
    FillButtonFace(rect, up, dc);
    int width = 0, height = 0;
    // Loaded only for its size; DrawMaskedBitmap does the drawing. If loading fails the size stays
    // 0 and the label moves left.
    if (HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kWebLinkBitmap))) {
        BITMAP info = {};
        GetObjectW(bitmap, sizeof info, &info);
        width = info.bmWidth;
        height = info.bmHeight;
        DeleteObject(bitmap);
    }
    const int shift = up ? 0 : 1;
    DrawMaskedBitmap(dc, rect->left + 2 + shift, (rect->top + rect->bottom - height) / 2 + shift);
    wchar_t label[64] = L"";
    LoadStringW(GetModuleHandleW(nullptr), kWebLinkLabelString, label, 64);
    const int saved = SaveDC(dc);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, InkColour(enabled));
    if (UiFont)
        SelectObject(dc, UiFont);
    // The image starts 2 pixels in and the label 2 pixels after it: for a left edge of 100 and a
    // width of 16, at 102 and 120.
    TextOutW(dc, rect->left + width + 4 + shift, rect->top + 18 + shift, label, lstrlenW(label));
    RestoreDC(dc, saved);
}

void DrawToolbar(HDC dc, const RECT* client)
{
    if (!dc || !client)
        return;
    FillRect(dc, client, GetSysColorBrush(COLOR_BTNSHADOW));
    // The first slot with tool 0 ends the toolbar.
    for (int k = 0; k < kToolbarSlots && ToolbarSlots[k].tool; ++k) {
        const ToolbarSlot& slot = ToolbarSlots[k];
        const RECT rect = {slot.left, slot.top, slot.right, slot.bottom};
        const uint16_t tool = slot.tool;
        // A blank space paints nothing, so the shadow colour filled in above shows through as the
        // gap.
        if (tool == kBlankSpaceTool || tool >= kToolCount)
            continue;
        // Font and size are looked up on each paint: the lyric style for view tool '1', the chord
        // style for '2', otherwise the view's own text font and size.
        if (tool == kFontTool || tool == kFontSizeTool) {
            if (tool == kFontTool) {
                if (!DocumentOpen())
                    ShownToolFont = TimesFaceIndex();
                else if (ViewTool() == '1')
                    ShownToolFont = static_cast<int16_t>(CurrentSettings->lyricStyle.font);
                else if (ViewTool() == '2')
                    ShownToolFont = static_cast<int16_t>(CurrentSettings->chordStyle.font);
                else
                    ShownToolFont = static_cast<int16_t>(CurrentView->textFont);
            } else {
                uint16_t size = 12;
                if (DocumentOpen())
                    size = ViewTool() == '1'   ? CurrentSettings->lyricStyle.size
                           : ViewTool() == '2' ? CurrentSettings->chordStyle.size
                                               : CurrentView->textSize;
                // A stored size of 0 is shown as 12, the same as with no document open.
                ShownToolSize = static_cast<int16_t>(size ? size : 12);
            }
            DrawTextTool(slot.up, &rect, tool, slot.enabled, dc);
        } else if (tool == kSplitPointTool || tool == kTranscriptionTool) {
            DrawTextTool(slot.up, &rect, tool, slot.enabled, dc);
        } else if (tool == kWebLinkTool) {
            DrawWebLinkTool(slot.up, slot.enabled, dc, &rect);
        } else {
            DrawBitmapTool(&rect, tool, slot.up, slot.enabled, dc);
        }
    }
}

// Draws a tool unpressed and enabled in the control's top left corner, at its toolbar width and
// row height rather than the control's size.
void DrawToolSample(int control, uint16_t tool, HWND dialog)
{
    HWND item = dialog ? GetDlgItem(dialog, control) : nullptr;
    if (!item)
        return;
    RECT client;
    GetClientRect(item, &client);
    HDC dc = GetDC(item);
    if (!dc)
        return;
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    if (tool >= 2 && tool < kToolCount) {
        const RECT rect = {0, 0, ToolWidth(tool), kToolRowHeight};
        if (tool == kFontTool || tool == kFontSizeTool || tool == kSplitPointTool || tool == kTranscriptionTool)
            DrawTextTool(1, &rect, tool, 1, dc);
        else if (tool == kWebLinkTool)
            DrawWebLinkTool(1, 1, dc, &rect);
        else
            DrawBitmapTool(&rect, tool, 1, 1, dc);
    }
    ReleaseDC(item, dc);
}

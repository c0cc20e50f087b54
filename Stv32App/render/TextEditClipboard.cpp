// The TextEdit window and the clipboard: a selection goes out as styled
// text (the format numbered 129) beside its Unicode text; a paste takes the
// styled text when it holds together and the Unicode text otherwise.

#include "render/Render.h"
#include "render/StyledTextRecord.h"
#include "render/TextEditParts.h"

#include <algorithm>
#include <vector>

#include "frame/Frame.h"

using namespace styled_text;

namespace {

// A Unicode copy of the selected characters; null without memory.
HGLOBAL SelectionText(const TextLayout* layout)
{
    const int from = std::min(layout->anchor, layout->end);
    const int to = std::min<int>(std::max(layout->anchor, layout->end), layout->length);
    const int n = std::max(to - from, 0);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 2 * (static_cast<size_t>(n) + 1));
    auto* out = block ? static_cast<wchar_t*>(GlobalLock(block)) : nullptr;
    if (!out) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<wchar_t>(CharAt(layout, from + i));
    out[n] = 0;
    GlobalUnlock(block);
    return block;
}

// The clipboard's Unicode text, as far as its block reaches.
std::vector<wchar_t> ClipboardText()
{
    std::vector<wchar_t> text;
    HANDLE handle = GetClipboardData(CF_UNICODETEXT);
    if (!handle)
        return text;
    const size_t size = GlobalSize(handle);
    const auto* p = static_cast<const wchar_t*>(GlobalLock(handle));
    if (!p)
        return text;
    for (size_t i = 0; i < size / sizeof(wchar_t) && p[i] && i < kStyledTextCapacity / 2; ++i)
        text.push_back(p[i]);
    GlobalUnlock(handle);
    if (!text.empty())
        text.push_back(0);
    return text;
}

} // namespace

namespace text_edit {

void CopyEditorSelection(HWND window, const TextLayout* layout)
{
    HGLOBAL record = BuildSelectionRecord(layout);
    if (!record)
        return;
    HGLOBAL text = SelectionText(layout);
    if (!OpenClipboard(window)) {
        GlobalFree(record);
        if (text)
            GlobalFree(text);
        return;
    }
    EmptyClipboard();
    if (!SetClipboardData(kStyledTextClipboardFormat, record))
        GlobalFree(record);
    if (text && !SetClipboardData(CF_UNICODETEXT, text))
        GlobalFree(text);
    CloseClipboard();
}

void PasteIntoEditor(HWND window, TextLayout* layout)
{
    const bool styled = IsClipboardFormatAvailable(kStyledTextClipboardFormat);
    if (!styled && !IsClipboardFormatAvailable(CF_UNICODETEXT))
        return;
    SendMessageW(window, WM_CLEAR, 0, 0);
    if (!OpenClipboard(window))
        return;
    bool pasted = false;
    if (styled)
        if (HANDLE record = GetClipboardData(kStyledTextClipboardFormat))
            pasted = PasteStyledRecord(layout, record) != 0;
    std::vector<wchar_t> plain;
    if (!pasted)
        plain = ClipboardText();
    CloseClipboard();

    if (!plain.empty()) {
        if (LyricEntryActive() && ActiveScoreWindow) {
            // The lyric editor's own procedure takes the characters one by
            // one, drops line ends and refits itself.
            HWND lyric = LyricEditorWindow && IsWindow(LyricEditorWindow) ? LyricEditorWindow : window;
            for (size_t i = 0; i + 1 < plain.size(); ++i)
                SendMessageW(lyric, WM_CHAR, plain[i], 0);
        } else {
            const int at = std::min(layout->anchor, layout->end);
            const int inserted = InsertPlainText(layout, plain.data());
            if (inserted > 0)
                layout->anchor = layout->end = static_cast<int16_t>(std::min<int>(at + inserted, layout->length));
        }
    }
    LayOutEditor(window, layout);
    SyncCaretAttributes(layout);
    GrowEditorToFit(layout, window);
    WindowContext dc(window);
    ScrollCaretIntoView(layout, dc.get(), layout->end, 0);
    RecreateEditorCaret(dc.get(), window, layout);
    InvalidateRect(window, nullptr, FALSE);
}

} // namespace text_edit

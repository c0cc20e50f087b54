// What the TextEdit window's files share: its state block, the device
// context it measures in, and the steps its handlers have in common.
#pragma once

#include <windows.h>

#include "render/Render.h"

namespace text_edit {

// The window's TextLayout, locked for the length of one message (its record
// pointers bound again, since the block may have moved); null without state.
class EditorState {
public:
    explicit EditorState(HWND window);
    ~EditorState();
    EditorState(const EditorState&) = delete;
    EditorState& operator=(const EditorState&) = delete;

    TextLayout* get() const { return layout_; }
    TextLayout* operator->() const { return layout_; }
    explicit operator bool() const { return layout_ != nullptr; }

private:
    HGLOBAL block_ = nullptr;
    TextLayout* layout_ = nullptr;
};

// A device context of the window, given back when it goes.
class WindowContext {
public:
    explicit WindowContext(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowContext()
    {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    WindowContext(const WindowContext&) = delete;
    WindowContext& operator=(const WindowContext&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// The height the lines take, with the empty line after a final line end.
int TextHeight(const TextLayout* layout);
// Lays the text out on the window's context.
void LayOutEditor(HWND window, TextLayout* layout);
// Makes the window tall enough for its lines (not during lyric entry).
void GrowEditorToFit(TextLayout* layout, HWND window);
// The caret at the selection end, as high as its line (while focused).
void RecreateEditorCaret(HDC dc, HWND window, TextLayout* layout);

// Clipboard: the selection as styled text and Unicode text; a paste of
// either (styled text preferred, checked before use).
void CopyEditorSelection(HWND window, const TextLayout* layout);
void PasteIntoEditor(HWND window, TextLayout* layout);

} // namespace text_edit

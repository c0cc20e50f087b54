// TextEdit windows as the text tools put them up: children of a score
// window's display pane, focused, typed into with real keys (SendInput) and
// clicked with the real pointer; their layout read back with their own
// message.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "../window/ScoreWindowFixture.h"
#include "StyledRecords.h"
#include "render/Render.h"

class TextEditFixture : public ScoreWindowFixture {
protected:
    void SetUp() override;

    // A TextEdit child of the pane (control 48) at a pane rectangle, shown and
    // focused, with the text typed in by messages when given.
    HWND MakeEditor(const RECT& rect, const std::wstring& text = L"");

    // Real key presses: a key with modifiers held around it.
    void Press(WORD key, std::initializer_list<WORD> modifiers = {});
    // Real key presses typing a text of letters, digits and spaces.
    void Type(const std::wstring& text);
    // Characters posted as WM_CHAR, as a key translation would post them.
    void PostChars(HWND editor, const std::wstring& text);

    // The editor's layout through its own message, with its rectangle and
    // alignment for measuring.
    std::unique_ptr<TextLayout> Snapshot(HWND editor);
    ParsedRecord Record(HWND editor) { return ParseLayout(*Snapshot(editor)); }
    // The client point of a position (the left edge of its character, the
    // middle of its line).
    POINT PointOf(HWND editor, int position);
    // Selection as EM_GETSEL gives it: anchor, end.
    std::pair<int, int> Selection(HWND editor);
    // A press and release with the real pointer, Shift held when asked; a
    // drag presses at one point and lets go at another.
    void ClickAt(HWND editor, POINT point, bool shift = false, bool twice = false);
    void Drag(HWND editor, POINT from, POINT to);
    // Queues a whole drag with the real pointer without waiting: a loop of
    // the window's own follows it once it runs.
    static void QueueDrag(HWND window, POINT from, POINT to);

    // Puts Unicode text (and, when given, a styled-text block) on the clipboard.
    void SetClipboard(const std::wstring* text, HGLOBAL styled);
    std::wstring ClipboardUnicode();

    HWND score_ = nullptr;
    HWND pane_ = nullptr;
};

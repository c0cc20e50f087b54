/*
 * Gives the text tests an open score with its pane, and the means to work a TextEdit window as a
 * user would. Keys, clicks and drags are built as batches of system input, so they reach whichever
 * window has the focus or lies under the pointer, while posted characters go straight to one
 * editor. Most helpers then pump messages so that the editor has acted before the test looks;
 * QueueDrag leaves its input waiting instead. What the editor holds is read back through messages,
 * as a layout copy or a selection, and the clipboard helpers open and close the clipboard within
 * each call.
 */
#include "TextEditFixture.h"

#include <vector>

namespace {

void RegisterTextEditClass()
{
    // A window class is registered once for the process, while this runs before every test; the
    // flag makes later calls do nothing.
    static bool done = false;
    if (done)
        return;
    done = true;
    // As start-up registers it.
    WNDCLASSW wc = {};
    // Without CS_DBLCLKS the window would get two plain clicks and no double-click message, which
    // ClickAt can ask for.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = TextEditWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"TextEdit";
    RegisterClassW(&wc);
}

// These keys share their scan codes with the numeric keypad, and only the extended flag tells them
// apart. Without it an arrow sent with Shift could be taken for the keypad's.
bool IsExtendedKey(WORD key)
{
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_DELETE:
        return true;
    default:
        return false;
    }
}

INPUT KeyInput(WORD key, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    // The scan code is filled in as a real keyboard would, beside the virtual key that decides
    // which key is meant.
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtendedKey(key) ? KEYEVENTF_EXTENDEDKEY : 0);
    return input;
}

} // namespace

void TextEditFixture::SetUp()
{
    // The base prepares what OpenScore needs, and the pane can only be asked of an open score, so
    // the order is fixed.
    ScoreWindowFixture::SetUp();
    RegisterTextEditClass();
    score_ = OpenScore(1);
    ASSERT_NE(score_, nullptr);
    pane_ = Pane(score_);
    ASSERT_NE(pane_, nullptr);
}

HWND TextEditFixture::MakeEditor(const RECT& rect, const std::wstring& text)
{
    // The child gets the id 48, the same that the text tool's own editor carries.
    HWND editor = CreateWindowExW(0, L"TextEdit", L"", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, pane_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(48)), GetModuleHandleW(nullptr),
                                  nullptr);
    EXPECT_NE(editor, nullptr);
    if (!editor)
        return nullptr;
    // The frame comes to the front before the editor takes the focus, so that keys sent later
    // arrive there.
    SetForegroundWindow(frame_);
    SetFocus(editor);
    if (!text.empty())
        PostChars(editor, text);
    Pump(30);
    return editor;
}

// The modifiers go down in the given order, then the key is pressed and released, then they come
// up in reverse: Ctrl and Shift with End gives Ctrl, Shift, End, Shift up, Ctrl up. One batch
// keeps other input from getting in between.
void TextEditFixture::Press(WORD key, std::initializer_list<WORD> modifiers)
{
    std::vector<INPUT> inputs;
    for (WORD m : modifiers)
        inputs.push_back(KeyInput(m, false));
    inputs.push_back(KeyInput(key, false));
    inputs.push_back(KeyInput(key, true));
    for (auto m = modifiers.end(); m != modifiers.begin();)
        inputs.push_back(KeyInput(*--m, true));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Pump(40);
}

void TextEditFixture::Type(const std::wstring& text)
{
    std::vector<INPUT> inputs;
    for (wchar_t c : text) {
        const SHORT scan = VkKeyScanW(c);
        // Nothing is sent until the whole text is translated, so a character without a key stops
        // the call before any key goes out.
        ASSERT_NE(scan, -1) << "no key types " << static_cast<int>(c);
        // The low byte is the virtual key and bit 0 of the high byte means Shift. On a US layout
        // "A" gives key 0x41 with that bit, so Shift is pressed around it.
        const WORD key = LOBYTE(scan);
        const bool shift = HIBYTE(scan) & 1;
        if (shift)
            inputs.push_back(KeyInput(VK_SHIFT, false));
        inputs.push_back(KeyInput(key, false));
        inputs.push_back(KeyInput(key, true));
        if (shift)
            inputs.push_back(KeyInput(VK_SHIFT, true));
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Pump(60);
}

// Goes past the keyboard and its layout, so characters that no key types can be entered too. The
// messages are queued in order and handled by the pump.
void TextEditFixture::PostChars(HWND editor, const std::wstring& text)
{
    for (wchar_t c : text)
        PostMessageW(editor, WM_CHAR, c, 1);
    Pump(0);
}

std::unique_ptr<TextLayout> TextEditFixture::Snapshot(HWND editor)
{
    auto layout = std::make_unique<TextLayout>();
    // The editor answers with the size of the layout it filled in; another value means that the
    // copy cannot be relied on.
    EXPECT_EQ(SendMessageW(editor, kMsgEditorGetLayout, sizeof(TextLayout), reinterpret_cast<LPARAM>(layout.get())),
              static_cast<LRESULT>(sizeof(TextLayout)));
    RECT client;
    GetClientRect(editor, &client);
    // The copy's rectangle is replaced by the client area, so positions worked out from it are in
    // the editor's client coordinates.
    layout->rect[0] = client.left;
    layout->rect[1] = client.top;
    layout->rect[2] = client.right;
    layout->rect[3] = client.bottom;
    return layout;
}

POINT TextEditFixture::PointOf(HWND editor, int position)
{
    auto layout = Snapshot(editor);
    HDC dc = GetDC(editor);
    POINT point = CaretPointOfPos(layout.get(), dc, position, 0);
    ReleaseDC(editor, dc);
    int line = 0;
    for (int i = 1; i < layout->lineCount; ++i)
        if (layout->lineStarts[i] <= position)
            line = i;
    // Moves down by half the line's height, so a click lands inside the line and not on its upper
    // edge.
    point.y += layout->lineHeights[line] / 2;
    return point;
}

std::pair<int, int> TextEditFixture::Selection(HWND editor)
{
    const LRESULT sel = SendMessageW(editor, EM_GETSEL, 0, 0);
    // The message packs start and end into 16 bits each, so this holds for positions up to 65535.
    return {LOWORD(sel), HIWORD(sel)};
}

void TextEditFixture::ClickAt(HWND editor, POINT point, bool shift, bool twice)
{
    ClientToScreen(editor, &point);
    SetCursorPos(point.x, point.y);
    Pump(30);
    // Shift and the clicks in one batch: the display's own pointer events
    // (the move above) carry its modifier state, which has no Shift.
    std::vector<INPUT> inputs;
    if (shift)
        inputs.push_back(KeyInput(VK_SHIFT, false));
    // Both clicks of a pair are sent together at one point, so they fall within the system's
    // double-click time and distance.
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
        INPUT button = {};
        button.type = INPUT_MOUSE;
        button.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        inputs.push_back(button);
        button.mi.dwFlags = MOUSEEVENTF_LEFTUP;
        inputs.push_back(button);
    }
    if (shift)
        inputs.push_back(KeyInput(VK_SHIFT, true));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Pump(60);
}

void TextEditFixture::QueueDrag(HWND window, POINT from, POINT to)
{
    ClientToScreen(window, &from);
    ClientToScreen(window, &to);
    SetCursorPos(from.x, from.y);
    Pump(20);
    // Absolute mouse positions run from 0 to 65535 across the screen. Dividing by the size less
    // one puts the last pixel at the end: on a screen 1024 wide, 1023 becomes 65535.
    const int width = GetSystemMetrics(SM_CXSCREEN) - 1, height = GetSystemMetrics(SM_CYSCREEN) - 1;
    INPUT input[3] = {};
    for (auto& i : input)
        i.type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    input[1].mi.dx = MulDiv(to.x, 65535, width);
    input[1].mi.dy = MulDiv(to.y, 65535, height);
    input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // There is no pump here: the press, move and release stay queued for the loop of the code that
    // the caller runs next.
    SendInput(3, input, sizeof(INPUT));
}

void TextEditFixture::Drag(HWND editor, POINT from, POINT to)
{
    // The whole drag at once: the editor follows the pointer inside its own
    // loop, which this thread cannot feed once it runs.
    QueueDrag(editor, from, to);
    Pump(60);
}

void TextEditFixture::SetClipboard(const std::wstring* text, HGLOBAL styled)
{
    ASSERT_TRUE(OpenClipboard(frame_));
    EmptyClipboard();
    if (styled) {
        // Once this succeeds the system owns the block, so the caller must neither free it nor
        // pass it again. With both arguments null the clipboard is just left empty.
        EXPECT_NE(SetClipboardData(kStyledTextClipboardFormat, styled), nullptr);
    }
    if (text) {
        // One character more than the text, for the null that ends CF_UNICODETEXT; the clipboard
        // wants its memory movable.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text->size() + 1) * sizeof(wchar_t));
        memcpy(GlobalLock(block), text->c_str(), (text->size() + 1) * sizeof(wchar_t));
        GlobalUnlock(block);
        EXPECT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
    }
    CloseClipboard();
}

std::wstring TextEditFixture::ClipboardUnicode()
{
    std::wstring text;
    // A clipboard that cannot be opened gives the same empty string as one without Unicode text,
    // so callers waiting for a text simply ask again.
    if (!OpenClipboard(frame_))
        return text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const wchar_t*>(GlobalLock(block))) {
            // Copied before the unlock, since the block belongs to the clipboard and may go once
            // it is closed.
            text = p;
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return text;
}

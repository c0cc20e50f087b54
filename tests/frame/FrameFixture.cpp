/*
 * Builds the program's main windows once for the test process and supplies the helpers the frame
 * tests share. A global test environment connects the notifications, installs a recording message
 * box, registers the recorder class and creates the frame before the tests run, then closes the
 * scores at the end. Box texts gather in one shared list that keeps growing until it is cleared,
 * so a test clears it before the action it checks. Recorder windows find their C++ object through
 * the window's user data.
 */
#include "FrameFixture.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include "dialogs/Dialogs.h"
#include "dialogs/MessageBoxSeam.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

std::vector<std::wstring> g_boxes;
int g_questionAnswer = IDNO;

int WINAPI RecordBox(HWND, LPCWSTR text, LPCWSTR, UINT type)
{
    g_boxes.push_back(text ? text : L"");
    // MB_TYPEMASK strips the icon and default-button bits, so a question is recognised whatever
    // its icon. Boxes of other types are answered with IDOK.
    return (type & MB_TYPEMASK) == MB_YESNOCANCEL || (type & MB_TYPEMASK) == MB_YESNO ? g_questionAnswer : IDOK;
}

LRESULT CALLBACK RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<RecorderWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The pointer is null while CreateWindowExW still runs and again once the destructor has
    // cleared it, so messages of creation and destruction go unrecorded.
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    self->messages.push_back(message);
    self->wParams.push_back(wParam);
    if (message == WM_QUERYENDSESSION) {
        if (self->askOrder)
            self->askOrder->push_back(self->id);
        return self->agree;
    }
    if (message == kFontsRemappedMessage) {
        HGLOBAL block = reinterpret_cast<HGLOBAL>(wParam);
        const auto* table = static_cast<const uint16_t*>(GlobalLock(block));
        // The table is copied while the block is locked, so a test can read it later without the
        // block. GlobalSize may round up, so the copy can end in extra entries.
        std::vector<uint16_t> copy;
        if (table)
            copy.assign(table, table + GlobalSize(block) / sizeof(uint16_t));
        GlobalUnlock(block);
        self->remapTables.push_back(copy);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class FrameEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ProgramInstance = GetModuleHandleW(nullptr);
        ConnectScoreWindowNotifications();
        ConnectFrameNotifications();
        ConnectDialogNotifications();
        // Installed before the windows are created, so a box shown during the rest of the set-up
        // cannot wait for a click.
        SetMessageBoxProc(RecordBox);
        WNDCLASSW wc = {};
        wc.lpfnWndProc = RecorderProc;
        wc.hInstance = ProgramInstance;
        wc.lpszClassName = L"FrameTestRecorder";
        RegisterClassW(&wc);
        ASSERT_EQ(CreateMainWindows(nullptr, 1), 1);
        ASSERT_EQ(AllocateWorkBuffers(), 1);
        CheckRequiredFonts();
        CreateDrawingTools();
        SetDefaultPreferences();
    }
    void TearDown() override
    {
        CloseAllScores();
        SetMessageBoxProc(nullptr);
    }
};

// The initialiser registers the environment before main runs the tests. gtest takes ownership of
// the object, so it must not be deleted here.
const ::testing::Environment* const g_frame = ::testing::AddGlobalTestEnvironment(new FrameEnvironment);

} // namespace

const std::vector<std::wstring>& RecordedBoxes()
{
    return g_boxes;
}

void ClearBoxes()
{
    g_boxes.clear();
}

void SetQuestionAnswer(int answer)
{
    g_questionAnswer = answer;
}

RecorderWindow::RecorderWindow()
{
    window = CreateWindowExW(0, L"FrameTestRecorder", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

RecorderWindow::~RecorderWindow()
{
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

int RecorderWindow::Count(UINT message) const
{
    int n = 0;
    for (UINT m : messages)
        n += m == message;
    return n;
}

void TableEntries::Put(int index, HWND window)
{
    m_saved.push_back({index, WindowTable[index].open, WindowTable[index].window});
    WindowTable[index].open = 1;
    WindowTable[index].window = window;
}

TableEntries::~TableEntries()
{
    // Undone in reverse: if one index was put twice, the later record holds the first test window,
    // and the original entry must be written last.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        WindowTable[it->index].open = it->open;
        WindowTable[it->index].window = it->window;
    }
}

void CloseAllScores()
{
    for (int slot = 0; slot < kMaxDocuments; ++slot) {
        if (!DocumentSlots[slot])
            continue;
        SelectDocument(static_cast<uint16_t>(slot));
        if (CurrentDocument)
            CurrentDocument->header.modified = 0;
        // The handle is read before the document closes, and IsWindow then covers the case that
        // closing has already destroyed the window.
        HWND window = WindowTable[slot].window;
        CloseCurrentDocument();
        if (window && IsWindow(window))
            DestroyToolWindow(window);
        WindowTable[slot].open = 0;
        WindowTable[slot].window = nullptr;
    }
    ActiveScoreWindow = nullptr;
}

HDROP MakeDrop(const std::vector<std::wstring>& paths)
{
    // One character is for the empty string that ends the list. The paths "ab" and "c" need 1 + 3
    // + 2 = 6.
    size_t chars = 1;
    for (const std::wstring& p : paths)
        chars += p.size() + 1;
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* out = reinterpret_cast<wchar_t*>(drop + 1);
    for (const std::wstring& p : paths) {
        memcpy(out, p.c_str(), (p.size() + 1) * sizeof(wchar_t));
        out += p.size() + 1;
    }
    *out = 0;
    GlobalUnlock(block);
    return static_cast<HDROP>(block);
}

// The frame window: the MDI client and the status bar, closing and the end of
// the session, the hand-off of a second start's command line, dropped files,
// activation of the program, the wheel and the commands of menus and
// accelerators.

#include "frame/Frame.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cwchar>

#include "dialogs/Dialogs.h"
#include "files/ScoreFiles.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "resources/ResourceIds.h"

// Runs the main window of the program, with an MDI client above a status bar, and routes its
// messages. Files arrive by command line, by another start's WM_COPYDATA or by drop, and meet in
// one opening routine that classifies them before reading. Closing and the end of a session both
// ask the score windows first. ShuttingDown is raised before that asking and holds menu commands
// back until a window refuses or the session goes on. WindowTable is the shared record of windows,
// so the frame, client and status slots must be filled before sizing and default handling can use
// them.
uint8_t ShuttingDown = 0;
uint8_t PortsClosedInactive = 0;
// Deactivation sets PortsClosedInactive, the return to the program turns it into this flag, and
// the next WM_SETFOCUS of the frame opens the ports and clears it.
uint8_t ReopenPortsOnFocus = 0;
uint8_t ScreenSaverStarting = 0;
uint16_t ShiftDown = 0;

namespace {

// The MDI client's own procedure, saved when the client is subclassed. Messages must still reach
// it, because it does the managing of the child windows.
WNDPROC g_clientProcedure = nullptr;
constexpr int kWindowMenuPosition = 6;
constexpr UINT kHelpTopicCommand = 332;
// In characters: 32768 of them take 65536 bytes as UTF-16.
constexpr UINT kDropPathChars = 32768;

// Decides both whether a file may enter the recent list and whether a score left without its file
// brings up the older-format question.
bool IsNativeKind(int16_t kind)
{
    return kind == kKindNativeScore || kind == kKindGxvScore || kind == kKindBrevimarkScore ||
           kind == kKindBkofScore;
}

bool IsImportKind(int16_t kind)
{
    return kind == kKindMidiFile || kind == kKindSequencerFile || kind == kKindMusicXml;
}

// Opens one file by its kind. The new document keeps the file object; a file
// that could not be read is released after the reader's own message.
void OpenOneFile(const wchar_t* path, bool remember)
{
    CWinFile* file = OpenWinFile(path);
    if (!file) {
        FileStatus = kFileOutOfMemory;
        return;
    }
    const int16_t kind = ClassifyFileKind(file);
    if (IsImportKind(kind)) {
        ImportFile(file, 0);
        // ImportFile's outcome is read from FileStatus, whereas ReadScoreFile below reports by its
        // return value. On success the file object must not be deleted here.
        if (FileStatus != kFileOk)
            delete file;
        return;
    }
    if (!ReadScoreFile(file, 0, 0)) {
        delete file;
        return;
    }
    // Dropped files are remembered; a file from the command line or a hand-off comes with remember
    // false and leaves the list alone.
    if (remember && IsNativeKind(kind))
        UpdateRecentFiles(0, path);
    // A score of an older layout was read without its file: it is to be saved
    // under a new name before it is used as it is.
    if (IsNativeKind(kind) && CurrentDocument && !CurrentDocument->file)
        QuerySaveChanges(WindowTable[kFrameWindow].window, kSaveOlderFormat);
}

// Asks the open score windows in index order; the first that refuses ends
// the asking. 1 when all agreed.
int AskScoreWindows()
{
    // Set before the first question, so that WM_COMMAND is ignored while a save prompt is up. It
    // stays 1 when all agree, and WM_ENDSESSION clears it if the session goes on.
    ShuttingDown = 1;
    for (int slot = 0; slot < kMaxDocuments; ++slot) {
        const WindowEntry& entry = WindowTable[slot];
        if (!entry.open || !entry.window || !IsWindow(entry.window))
            continue;
        // A score window that agrees closes itself while answering. If slots 0 and 1 agree and
        // slot 2 refuses, the first two stay closed and later slots are not asked.
        if (SendMessageW(entry.window, WM_QUERYENDSESSION, 0, 0) == 0) {
            ShuttingDown = 0;
            return 0;
        }
    }
    return 1;
}

void ShowToolWindows(int show)
{
    const int order[] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, kToolbarWindow, kKeyboardWindow, kTempoWindow};
    for (int index : order)
        if (HWND window = WindowTable[index].window)
            ShowWindow(window, show);
}

// Leaving the program hides the tool windows and, when nothing plays and the sync mode is not 1,
// shuts MIDI ports 0 to 3. Coming back shows the windows at once but leaves the opening of the
// ports to WM_SETFOCUS.
void ActivateApplication(bool active)
{
    if (active) {
        if (PortsClosedInactive) {
            ReopenPortsOnFocus = 1;
            PortsClosedInactive = 0;
        }
        ShowToolWindows(SW_SHOWNORMAL);
        return;
    }
    // A starting screen saver also deactivates the program. The flag spares the ports for that one
    // deactivation and is then used up.
    if (ScreenSaverStarting) {
        ScreenSaverStarting = 0;
    } else if (CurrentPlaybackMode() == 0 && !(MidiFunctions.PLSyncMode && MidiFunctions.PLSyncMode() == 1)) {
        if (MidiFunctions.PLShutDownMIDI)
            for (int port = 0; port < 4; ++port)
                MidiFunctions.PLShutDownMIDI(port);
        PortsClosedInactive = 1;
    }
    ShowToolWindows(SW_HIDE);
}

LRESULT CreateFrameChildren(HWND frame)
{
    // Entered first, so that code called while the children are being made can already find the
    // frame.
    WindowTable[kFrameWindow].window = frame;
    InitCommonControls();
    HWND status = CreateFrameStatusBar(frame);
    CLIENTCREATESTRUCT client = {};
    HMENU menu = GetMenu(frame);
    // Positions count from zero, so this is the seventh menu. The MDI client adds its list of open
    // child windows there.
    client.hWindowMenu = menu ? GetSubMenu(menu, kWindowMenuPosition) : nullptr;
    client.idFirstChild = IDM_FIRST_CHILD;
    HWND mdi = CreateWindowExW(0, L"MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, frame,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDW_MDI_CLIENT)),
                               GetModuleHandleW(nullptr), &client);
    // Returning -1 from WM_CREATE makes Windows destroy the frame, and its creation fails.
    if (!mdi)
        return -1;
    ShowWindow(mdi, SW_SHOW);
    if (status)
        ShowWindow(status, SW_SHOW);
    WindowTable[kMdiClientWindow].window = mdi;
    WindowTable[kStatusBarWindow].window = status;
    g_clientProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(mdi, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MdiClientSubclassProc)));
    return 0;
}

// Frame messages need DefFrameProcW with the client's handle instead of DefWindowProcW; otherwise
// MDI menu commands and focus would not reach the child windows.
LRESULT Default(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefFrameProcW(window, WindowTable[kMdiClientWindow].window, message, wParam, lParam);
}

} // namespace

HWND CreateFrameStatusBar(HWND parent)
{
    HWND status = CreateStatusWindowW(WS_CHILD | WS_VISIBLE | WS_BORDER, L"", parent, IDW_STATUS_BAR);
    if (status) {
        // Simple mode shows one text across the whole bar, which is why the text is later set
        // through part 255.
        SendMessageW(status, SB_SIMPLE, TRUE, 0);
        SendMessageW(status, WM_PAINT, 0, 0);
    }
    return status;
}

// Gives the client the area from the frame's top to the status bar's top. With a frame area of 800
// by 600 and a bar starting at 578, the client becomes 800 by 578. Without a bar it takes the full
// height.
void SizeMdiClient(HWND frame)
{
    HWND client = WindowTable[kMdiClientWindow].window;
    if (!client)
        return;
    RECT area;
    GetClientRect(frame, &area);
    int bottom = area.bottom;
    if (HWND status = WindowTable[kStatusBarWindow].window) {
        RECT bar;
        GetWindowRect(status, &bar);
        POINT top = {bar.left, bar.top};
        // GetWindowRect answers in screen coordinates, while MoveWindow needs those of the frame's
        // client area.
        ScreenToClient(frame, &top);
        bottom = top.y;
    }
    MoveWindow(client, area.left, area.top, area.right - area.left, bottom - area.top, TRUE);
}

LRESULT CALLBACK MdiClientSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // No background texture is supplied: the client erases as usual.
    if (g_clientProcedure)
        return CallWindowProcW(g_clientProcedure, window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Copies one path out of a command line. Text without quotes is taken whole, spaces included. For
// "C:\a.x" /p the piece before the first quote is empty and is passed over, so the next one,
// C:\a.x with 6 characters, is taken. If every piece is empty, the path is empty too.
void CommandLinePath(const wchar_t* text, wchar_t* path, size_t capacity)
{
    if (!path || capacity == 0)
        return;
    path[0] = 0;
    if (!text)
        return;
    const wchar_t* start = text;
    size_t length = wcslen(text);
    if (wcschr(text, L'"')) {
        // The first piece between double quotes that is not empty.
        length = 0;
        for (const wchar_t* piece = text;;) {
            const wchar_t* quote = wcschr(piece, L'"');
            const size_t pieceLength = quote ? size_t(quote - piece) : wcslen(piece);
            if (pieceLength > 0) {
                start = piece;
                length = pieceLength;
                break;
            }
            if (!quote)
                break;
            piece = quote + 1;
        }
    }
    // Leaves room for the closing zero; a longer path is cut to capacity - 1 characters.
    if (length >= capacity)
        length = capacity - 1;
    wmemcpy(path, start, length);
    path[length] = 0;
}

void OpenCommandLineFiles(const wchar_t* text)
{
    wchar_t path[kDropPathChars];
    CommandLinePath(text, path, kDropPathChars);
    if (!path[0])
        return;
    OpenOneFile(path, false);
}

void OpenDroppedFiles(HDROP drop)
{
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    static wchar_t path[kDropPathChars];
    for (UINT i = 0; i < count; ++i) {
        // Tested before each file, since every opened one may take a slot. The loop is left by
        // break so that DragFinish still frees the drop's memory.
        if (OpenDocumentCount >= kMaxDocuments) {
            wchar_t text[256] = L"";
            wchar_t caption[64] = L"";
            LoadStringW(GetModuleHandleW(nullptr), IDS_TOO_MANY_SCORES, text, 256);
            LoadStringW(GetModuleHandleW(nullptr), IDS_PROGRAM_NAME, caption, 64);
            ShowMessageBox(WindowTable[kFrameWindow].window, text, caption, MB_OK | MB_ICONEXCLAMATION);
            break;
        }
        if (DragQueryFileW(drop, i, path, kDropPathChars) == 0)
            continue;
        OpenOneFile(path, true);
    }
    DragFinish(drop);
    if (HWND frame = WindowTable[kFrameWindow].window)
        ShowWindow(frame, SW_RESTORE);
}

// Returns 1 once a text was handed on, even if the file then fails to open, and 0 for a foreign
// marker or an empty block.
int ReceiveHandOff(const COPYDATASTRUCT* block)
{
    if (!block || block->dwData != kHandOffMarker || !block->lpData)
        return 0;
    wchar_t text[kHandOffChars + 1] = {};
    // The sender's byte count limits the reading, and an odd last byte is dropped: 7 bytes give 3
    // characters. The extra zeroed element of text keeps it terminated at full length.
    size_t chars = block->cbData / sizeof(wchar_t);
    if (chars > static_cast<size_t>(kHandOffChars))
        chars = kHandOffChars;
    const wchar_t* source = static_cast<const wchar_t*>(block->lpData);
    for (size_t i = 0; i < chars && source[i]; ++i)
        text[i] = source[i];
    if (!text[0])
        return 0;
    OpenCommandLineFiles(text);
    return 1;
}

void SendCommandLineToFrame(HWND frame, const wchar_t* commandLine)
{
    wchar_t text[kHandOffChars + 1] = {};
    wcsncpy(text, commandLine, kHandOffChars);
    COPYDATASTRUCT block = {kHandOffMarker, kHandOffBytes, text};
    // SendMessageW returns only after the receiver has handled the block, so the local buffer
    // outlives its use. WM_COPYDATA must not be posted.
    SendMessageW(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
}

LRESULT CALLBACK FrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return CreateFrameChildren(window);
    case WM_SIZE:
        // The bar must move to the new bottom edge first, because SizeMdiClient measures its top.
        // Returning 0 afterwards keeps DefFrameProcW from stretching the client over the bar.
        if (HWND status = WindowTable[kStatusBarWindow].window)
            SendMessageW(status, WM_SIZE, wParam, lParam);
        if (wParam != SIZE_MINIMIZED)
            SizeMdiClient(window);
        return 0;
    case WM_SETFOCUS:
        if (ReopenPortsOnFocus) {
            ReopenPortsOnFocus = 0;
            OpenMidiPorts(1, nullptr);
        }
        break;
    case WM_DESTROY:
        ShuttingDown = 1;
        // Runs while the table still holds the three windows; their slots are cleared only
        // afterwards.
        ShutdownApplication();
        PostQuitMessage(0);
        WindowTable[kMdiClientWindow].window = nullptr;
        WindowTable[kStatusBarWindow].window = nullptr;
        WindowTable[kFrameWindow].window = nullptr;
        return 0;
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
        // Returning 0 refuses the close or the session's end. Otherwise the default handling
        // destroys the frame for WM_CLOSE and answers yes to WM_QUERYENDSESSION.
        if (!AskScoreWindows())
            return 0;
        break;
    case WM_ENDSESSION:
        // An ending session ends the process without WM_DESTROY: the
        // preferences are written now. A session that goes on after all
        // takes commands again.
        if (wParam)
            SavePreferences();
        else
            ShuttingDown = 0;
        return 0;
    case WM_SETTINGCHANGE:
        if (!lParam || wcscmp(reinterpret_cast<const wchar_t*>(lParam), L"windows") == 0) {
            if (ReadDefaultPrinter()) {
                RebuildFontList();
                NoPrinter = 0;
            } else {
                NoPrinter = 1;
            }
        }
        break;
    case WM_ACTIVATEAPP:
        ActivateApplication(wParam != 0);
        return 0;
    case WM_COPYDATA:
        ReceiveHandOff(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        break;
    case WM_HELP:
    case kDialogHelpMessage:
        // Sent as a menu command with lParam 0, so help takes the same path as the menu and is
        // also held back during shutdown.
        SendMessageW(window, WM_COMMAND, kHelpTopicCommand, 0);
        break;
    case kCloseFrameMessage:
        SendMessageW(window, WM_CLOSE, 0, 0);
        break;
    case WM_COMMAND:
        if ((LOWORD(lParam) == 0 || HIWORD(lParam) == 1) && !ShuttingDown) {
            // Keeps only the high bit, which tells that the key is down, and is taken before
            // FrameCommand runs so the command can use it.
            ShiftDown = static_cast<uint16_t>(GetKeyState(VK_SHIFT) & 0x8000);
            if (FrameCommand(wParam, lParam)) {
                UpdateToolbarStates();
                if (HWND status = WindowTable[kStatusBarWindow].window)
                    SendMessageW(status, SB_SETTEXTW, 255 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(L""));
                return 0;
            }
        }
        break;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of wParam itself, so they are masked off before
        // comparing.
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
            if (HWND sheet = WindowTable[kStaffSheetWindow].window)
                ShowWindow(sheet, SW_HIDE);
            break;
        case SC_RESTORE:
            if (HWND sheet = WindowTable[kStaffSheetWindow].window)
                ShowWindow(sheet, SW_SHOWNORMAL);
            break;
        case SC_SCREENSAVE:
            // Returning 0 during playback withholds the message from Windows, and the screen saver
            // does not start.
            if (CurrentPlaybackMode() != 0)
                return 0;
            ScreenSaverStarting = 1;
            break;
        default:
            break;
        }
        break;
    case WM_INITMENUPOPUP:
        // A nonzero high word marks the system menu, which is left to Windows; the low word is the
        // popup's position.
        if (HIWORD(lParam) == 0)
            EnableMenus(LOWORD(lParam));
        break;
    case WM_MENUSELECT:
        if (LOWORD(wParam) != 0) {
            SetMenuHelpContext(wParam, reinterpret_cast<HMENU>(lParam));
            ShowMenuHelp(wParam, reinterpret_cast<HMENU>(lParam));
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (ActiveScoreWindow) {
            const bool linear = CurrentView && CurrentView->linearView != 0;
            const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
            // One message scrolls one line whatever the size of the delta: 120 and 240 both give a
            // single SB_LINEUP. Linear view scrolls sideways instead.
            SendMessageW(ActiveScoreWindow, linear ? WM_HSCROLL : WM_VSCROLL, delta <= 0 ? SB_LINEDOWN : SB_LINEUP,
                         0);
        }
        break;
    case WM_DROPFILES:
        OpenDroppedFiles(reinterpret_cast<HDROP>(wParam));
        break;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
        // The background texture that would need this is not supplied.
        return 0;
    default:
        break;
    }
    return Default(window, message, wParam, lParam);
}

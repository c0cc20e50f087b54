// Start-up in its fixed order, the window classes, the main windows, the one
// message loop and the exit sequence.

#include "frame/Frame.h"

#include <shlobj.h>

#include <cstdlib>
#include <cwchar>

#include "dialogs/Dialogs.h"
#include "files/ScoreFiles.h"
#include "midi/MidiServices.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "resources/ResourceIds.h"

// Takes the program from process start to exit through state shared by its steps, above all
// WindowTable, SavedWindowRecords and FileStatus. InitApplication makes the frame first so that
// later alerts have an owner, then sets up buffers, fonts, MIDI and preferences, and calls
// CreateMainWindows again for the tool windows and a first score. RunMessageLoop passes what it
// takes from the queue to RouteMessage and also polls the MIDI library for played keys.
// ShutdownApplication writes the preferences before it frees anything and lets go of the MIDI
// library last, because the ports are shut through its function pointers.
HINSTANCE ProgramInstance = nullptr;
wchar_t HelpFilePath[MAX_PATH] = L"";
wchar_t SecondHelpFile[64] = L"";
HFONT UiFont = nullptr;
HFONT SmallUiFont = nullptr;
HACCEL AcceleratorTable = nullptr;
HMENU MainMenu = nullptr;
HMENU TextMenu = nullptr;
uint8_t NoPrinter = 0;
uint8_t CaretKeysLit = 0;
uint16_t PassCounter = 0;

namespace {

constexpr UINT kFontAlertStyle = MB_OK | MB_ICONHAND;
constexpr int16_t kLowMemoryAlert = 3;
constexpr int16_t kToRunEnding = 12;
constexpr int16_t kMidiLibraryAlert = 67;
constexpr uint16_t kPassesBetweenReleases = 64;

// Cuts the module path at its last backslash, so C:\Apps\Stv\stv.exe leaves C:\Apps\Stv with no
// trailing backslash; KeepHelpFiles adds its own. A returned length of MAX_PATH means the path was
// truncated, and then the folder is left empty rather than wrong.
void KeepProgramFolder(HINSTANCE instance)
{
    wchar_t path[MAX_PATH] = L"";
    const DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        ProgramFolder[0] = 0;
        return;
    }
    wchar_t* slash = wcsrchr(path, L'\\');
    if (slash)
        *slash = 0;
    wcsncpy(ProgramFolder, path, MAX_PATH - 1);
    // wcsncpy writes no terminator when the source fills the count, so the last element is set by
    // hand.
    ProgramFolder[MAX_PATH - 1] = 0;
}

// Negative heights ask GDI for the character height in pixels rather than the cell height. Both
// fonts belong to this file and are deleted in ShutdownApplication.
void CreateInterfaceFonts()
{
    UiFont = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS,
                         DRAFT_QUALITY, VARIABLE_PITCH | FF_SWISS, L"Tahoma");
    SmallUiFont = CreateFontW(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, L"Tahoma");
}

void ShowFontAlert()
{
    wchar_t text[512] = L"";
    wchar_t caption[64] = L"";
    LoadStringW(ProgramInstance, IDS_NO_MUSIC_FONT, text, 512);
    LoadStringW(ProgramInstance, IDS_PROBLEM_CAPTION, caption, 64);
    MessageBeep(MB_ICONHAND);
    ShowMessageBox(WindowTable[kFrameWindow].window, text, caption, kFontAlertStyle);
}

// Makes two nested folders under the user's local application data. The second name is appended to
// the path of the first, and CreateDirectoryW makes one level at a time, so the outer folder has
// to come first. Its result is not looked at, since an existing folder also reports failure. A
// missing string ends the work early.
void CreateProgramFolders()
{
    wchar_t path[MAX_PATH + 64] = L"";
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path)))
        return;
    wchar_t part[64] = L"";
    if (LoadStringW(ProgramInstance, IDS_COMPANY_FOLDER, part, 64) <= 0)
        return;
    // The count leaves room for the terminator within MAX_PATH, so a long path is cut short and
    // not overrun.
    wcsncat(path, part, MAX_PATH - 1 - wcslen(path));
    CreateDirectoryW(path, nullptr);
    if (LoadStringW(ProgramInstance, IDS_VST_FOLDER, part, 64) <= 0)
        return;
    wcsncat(path, part, MAX_PATH - 1 - wcslen(path));
    CreateDirectoryW(path, nullptr);
}

void KeepHelpFiles()
{
    wchar_t name[64] = L"";
    LoadStringW(ProgramInstance, IDS_HELP_FILE, name, 64);
    _snwprintf(HelpFilePath, MAX_PATH, L"%ls\\%ls", ProgramFolder, name);
    // _snwprintf leaves out the terminator when the text fills the buffer.
    HelpFilePath[MAX_PATH - 1] = 0;
    LoadStringW(ProgramInstance, IDS_SECOND_HELP_FILE, SecondHelpFile, 64);
}

// A class of the table: procedure, style, extra bytes, icon, cursor, background.
struct ClassRow {
    const wchar_t* name;
    WNDPROC procedure;
    UINT style;
    // Must cover what the procedure stores in its window: TempoWndProc, for one, writes its table
    // index at offset 0 with SetWindowWord.
    int extra;
    int icon;               // 0: none
    bool arrow;             // the arrow cursor
    HBRUSH background;
    const wchar_t* menu;
};

constexpr UINT kStaffStyle = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;
constexpr UINT kTempoStyle = CS_VREDRAW | CS_DBLCLKS | CS_BYTEALIGNWINDOW;

// A window class accepts a system colour in place of a brush if it is passed as the colour index
// plus one; the one keeps index 0 apart from a null brush.
HBRUSH SystemBackground(int colour)
{
    return reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(colour + 1));
}

} // namespace

// Stops at the first class that cannot be registered and returns 0, which ends start-up in
// CreateMainWindows. A class that already exists counts as registered.
int RegisterWindowClasses(HINSTANCE instance)
{
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    HBRUSH menu = SystemBackground(COLOR_MENU);
    const ClassRow rows[] = {
        {L"CLFrame", FrameWndProc, CS_DBLCLKS, 0, IDI_PROGRAM, true, SystemBackground(COLOR_APPWORKSPACE), MENU_MAIN},
        {L"VERovuz", ScoreWndProc, CS_DBLCLKS, 4, IDI_SCORE, true, white, nullptr},
        {L"CLStaff", StaffSheetWndProc, kStaffStyle, 4, IDI_STAFF_SHEET, true, white, nullptr},
        {L"CLKeybrd", KeyboardWndProc, kStaffStyle, 4, 0, true, menu, nullptr},
        {L"CLTempo", TempoWndProc, kTempoStyle, 4, 0, true, menu, nullptr},
        {L"CLToolbar", ToolbarWndProc, kTempoStyle, 4, 0, true, menu, nullptr},
        {L"CLPal", PaletteWndProc, kStaffStyle, 6, 0, true, white, nullptr},
        {L"CLDisplay", DisplayWndProc, CS_DBLCLKS, 0, 0, false, white, nullptr},
        {L"Shadow", ShadowWndProc, 0, 0, 0, true, white, nullptr},
        {L"ColorButton", ColorButtonWndProc, 0, 0, 0, true, white, nullptr},
        {L"SpinButton", SpinButtonWndProc, 0, 0, 0, true, white, nullptr},
        {L"HeadMenu", HeadMenuWndProc, 0, 0, 0, true, white, nullptr},
        {L"MIDIGrid", MidiGridWndProc, 0, 0, 0, true, white, nullptr},
        {L"TextEdit", TextEditWndProc, CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, 0, 0, true, white, nullptr},
        {L"PitchTip", PitchTipWndProc, CS_SAVEBITS, 0, 0, true, white, nullptr},
    };
    for (const ClassRow& row : rows) {
        WNDCLASSW wc = {};
        wc.style = row.style;
        wc.lpfnWndProc = row.procedure;
        wc.cbWndExtra = row.extra;
        wc.hInstance = instance;
        wc.hIcon = row.icon ? LoadIconW(instance, MAKEINTRESOURCEW(row.icon)) : nullptr;
        // With a null class cursor the system does not set a shape when the pointer enters, so
        // that window has to set its own.
        wc.hCursor = row.arrow ? LoadCursorW(nullptr, IDC_ARROW) : nullptr;
        wc.hbrBackground = row.background;
        wc.lpszMenuName = row.menu;
        wc.lpszClassName = row.name;
        if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return 0;
    }
    return 1;
}

// Runs twice. Phase 1 registers the classes and makes the frame before the preferences are loaded;
// any other phase opens the tool windows and the first score, and needs the frame, the work
// buffers and the loaded preferences. Phase 1 can return 0, while the second phase returns 1
// whatever it managed to open.
int CreateMainWindows(HINSTANCE previous, int phase)
{
    HINSTANCE instance = ProgramInstance ? ProgramInstance : GetModuleHandleW(nullptr);
    if (phase == 1) {
        // A class or a frame that cannot be made ends start-up: a program
        // without a frame could never be closed.
        if (!previous && !RegisterWindowClasses(instance))
            return 0;

        // Default rectangles go from the window table into the saved records first, so that values
        // read from the registry afterwards replace them and absent ones leave a usable default.
        auto seed = [](int record, int entry) {
            for (int i = 0; i < 4; ++i)
                SavedWindowRecords[record].rect[i] = WindowTable[entry].rect[i];
        };
        seed(kSavedScoreRecord, 0);
        seed(kSavedStaffSheetRecord, kStaffSheetWindow);
        seed(kSavedKeyboardRecord, kKeyboardWindow);
        seed(kSavedTempoRecord, kTempoWindow);
        seed(kSavedToolbarRecord, kToolbarWindow);
        seed(kSavedFrameRecord, kFrameWindow);
        SavedWindowRecords[kSavedToolbarRecord].open = 1;
        SavedWindowRecords[kSavedFrameRecord].open = SW_SHOWMAXIMIZED;

        HKEY windows;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, STAVIO_PREFERENCE_ROOT L"\\Windows", 0, KEY_READ, &windows) ==
            ERROR_SUCCESS) {
            // The frame's record is read on its own here because LoadPreferences runs only after
            // the frame exists.
            ReadPrefWindow(windows, L"Stavio", &SavedWindowRecords[kSavedFrameRecord]);
            RegCloseKey(windows);
        }

        const SavedWindowRecord& frameRecord = SavedWindowRecords[kSavedFrameRecord];
        const int x = frameRecord.rect[0];
        const int y = frameRecord.rect[1];
        int width = CW_USEDEFAULT;
        int height = CW_USEDEFAULT;
        // A right edge below 0 means that no size is known, and the system chooses one. Otherwise
        // edges become a size: 10, 20, 810, 620 gives 800 by 600.
        if (frameRecord.rect[2] > -1) {
            width = frameRecord.rect[2] - frameRecord.rect[0];
            height = frameRecord.rect[3] - frameRecord.rect[1];
        }
        wchar_t title[64] = L"";
        LoadStringW(instance, IDS_PROGRAM_NAME, title, 64);
        HWND frame = CreateWindowExW(0, L"CLFrame", title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                     x, y, width, height, nullptr, nullptr, instance, nullptr);
        if (!frame)
            return 0;
        // Alerts, RouteMessage and the second phase find the frame through this entry, so it is
        // filled before anything is shown.
        WindowTable[kFrameWindow].window = frame;
        // Only a normal or maximised frame is remembered; anything else opens normal.
        const int show = frameRecord.open == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        ShowWindow(frame, show);
        // The placement is written back with the remembered state: the first
        // ShowWindow of a process may take the starter's show command instead.
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof placement;
        if (GetWindowPlacement(frame, &placement)) {
            placement.showCmd = show;
            SetWindowPlacement(frame, &placement);
        }
        UpdateWindow(frame);

        // The main menu comes with the CLFrame class and is destroyed with the frame. The text
        // menu is loaded separately, so ShutdownApplication destroys it.
        MainMenu = GetMenu(frame);
        TextMenu = LoadMenuW(instance, MENU_TEXT);
        DragAcceptFiles(frame, TRUE);
        return 1;
    }

    HWND frame = WindowTable[kFrameWindow].window;
    const SavedWindowRecord& staffSheet = SavedWindowRecords[kSavedStaffSheetRecord];
    if (staffSheet.open)
        ShowToolWindow(kStaffSheetWindow, IDS_STAFF_SHEET_TITLE, staffSheet.open);
    // Palette records and palette windows run in parallel, so record i opens window i. They stay
    // closed while the frame is minimised.
    if (!frame || !IsIconic(frame)) {
        for (int i = 0; i < 11; ++i)
            if (SavedWindowRecords[kSavedFirstPaletteRecord + i].open == 1)
                ShowToolWindow(kFirstPaletteWindow + i, 0, SW_SHOWNORMAL);
    }
    if (NewScoreFromTemplate()) {
        SetScoreWindowTitle();
        // The fresh score starts as unmodified, whatever filling it from the template did to the
        // flag.
        if (CurrentDocument)
            CurrentDocument->header.modified = 0;
    }
    if (SavedWindowRecords[kSavedKeyboardRecord].open)
        ShowToolWindow(kKeyboardWindow, 0, SW_SHOWNORMAL);
    if (SavedWindowRecords[kSavedTempoRecord].open)
        ShowToolWindow(kTempoWindow, 0, SW_SHOWNORMAL);
    // The toolbar's remembered rectangle has to be in the window table before ShowToolWindow is
    // called for it.
    for (int i = 0; i < 4; ++i)
        WindowTable[kToolbarWindow].rect[i] = SavedWindowRecords[kSavedToolbarRecord].rect[i];
    if (SavedWindowRecords[kSavedToolbarRecord].open)
        ShowToolWindow(kToolbarWindow, 0, SW_SHOWNORMAL);
    return 1;
}

// Returns 1 when the program may enter its loop. The frame, the work buffers and the MIDI library
// are required, and failing any of them returns 0 at once; missing fonts bring an alert and a
// missing printer just sets NoPrinter.
int InitApplication(HINSTANCE instance, HINSTANCE previous, const wchar_t* commandLine)
{
    ProgramInstance = instance;
    KeepProgramFolder(instance);
    ConnectScoreWindowNotifications();
    ConnectFrameNotifications();
    ConnectDialogNotifications();
    if (!CreateMainWindows(previous, 1))
        return 0;
    CreateInterfaceFonts();

    FileStatus = kFileOk;
    if (!AllocateWorkBuffers()) {
        FileStatus = kFileOutOfMemory;
        ShowProblemMessage(kLowMemoryAlert, kToRunEnding, nullptr);
        return 0;
    }
    if (!CheckRequiredFonts()) {
        if (FileStatus == kFontStatusMissing)
            ShowFontAlert();
        else if (FileStatus == kFileOutOfMemory)
            ShowProblemMessage(kLowMemoryAlert, kToRunEnding, nullptr);
        // Start-up goes on after the alert: only a later file operation
        // decides whether it succeeded.
        FileStatus = kFileOk;
    }
    NoPrinter = ReadDefaultPrinter() ? 0 : 1;
    if (BindMidiLibrary() == -1) {
        ShowProblemMessage(kMidiLibraryAlert, -1, nullptr);
        return 0;
    }
    CreateDrawingTools();
    EnumerateMidiDevices();
    // Defaults go in first so that a preference absent from the registry keeps a defined value.
    SetDefaultPreferences();
    LoadPreferences();
    LoadDrumMaps();
    CreateProgramFolders();
    KeepHelpFiles();
    CreateMainWindows(previous, 0);
    if (commandLine && commandLine[0])
        OpenCommandLineFiles(commandLine);
    OpenMidiPorts(1, nullptr);
    LoadRecentFiles();
    // FileStatus was cleared after the font check, so this result reflects the template, the
    // command line files and the other calls since then.
    return FileStatus == kFileOk ? 1 : 0;
}

// Offers the message to one taker after another and stops at the first that uses it; dispatching
// it as well would handle the same key twice. The order is the open wait or printing box, the MDI
// system keys, the frame's accelerators, then normal dispatch.
void RouteMessage(MSG& message)
{
    if (CaretKeysLit &&
        (message.message == WM_LBUTTONDOWN || message.message == WM_KEYDOWN || message.message == WM_COMMAND ||
         message.message == WM_SYSCOMMAND || message.message == kRecordedInputMessage)) {
        // Keys lit for the caret are released before the click, key or command is handled, so that
        // handling can light new ones.
        SendIfWindow(kKeyboardWindow, kReleaseCaretKeysMessage);
        CaretKeysLit = 0;
    }
    HWND box = PleaseWaitWindow ? PleaseWaitWindow : PrintingBoxWindow;
    if (box && IsDialogMessageW(box, &message))
        return;
    HWND client = WindowTable[kMdiClientWindow].window;
    if (client && TranslateMDISysAccel(client, &message))
        return;
    HWND frame = WindowTable[kFrameWindow].window;
    if (frame && AcceleratorTable && TranslateAcceleratorW(frame, AcceleratorTable, &message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

// Runs until WM_QUIT and returns its exit code. With an empty queue and no playback it sleeps in
// WaitMessage; during playback it never waits, so played keys are polled even when no message
// arrives.
int RunMessageLoop()
{
    for (;;) {
        MSG message;
        const bool taken = PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0;
        if (taken && message.message == WM_QUIT)
            return static_cast<int>(message.wParam);
        const bool playing = CurrentPlaybackMode() != 0;
        if (!taken && !playing) {
            WaitMessage();
        } else {
            if (taken)
                RouteMessage(message);
            // While the on-screen keyboard is open, one played key a pass.
            KeyEntry entry;
            if (WindowTable[kKeyboardWindow].window && MidiFunctions.PLGetKeyEntry &&
                MidiFunctions.PLGetKeyEntry(&PlayedKeyReadPosition, &entry)) {
                if (entry.On)
                    KeyboardNoteOn(entry.Note, entry.KeyTag);
                else
                    KeyboardNoteOff(entry.Note);
            }
        }
        // The counter is tested after the increment, so buffers are released on the 65th pass and
        // counting restarts at 0.
        if (++PassCounter > kPassesBetweenReleases) {
            ReleaseCachedBuffers();
            PassCounter = 0;
        }
    }
}

// Undoes start-up. Handles are set to null after deletion, so later code that tests them sees that
// they are gone.
void ShutdownApplication()
{
    SavePreferences();
    if (MidiFunctions.PLShutDownMIDI)
        for (int port = 0; port < 4; ++port)
            MidiFunctions.PLShutDownMIDI(port);
    HWND frame = WindowTable[kFrameWindow].window;
    if (HelpFilePath[0])
        WinHelpW(frame, HelpFilePath, HELP_QUIT, 0);
    if (SecondHelpFile[0])
        WinHelpW(frame, SecondHelpFile, HELP_QUIT, 0);
    FreeFontCache();
    ReadDefaultPrinter();

    if (SmallUiFont)
        DeleteObject(SmallUiFont);
    if (UiFont)
        DeleteObject(UiFont);
    SmallUiFont = UiFont = nullptr;
    HPEN* pens[] = {&DottedPen, &SolidPens[0], &SolidPens[1], &SolidPens[2], &SolidPens[3], &SolidPens[4], &GreyPen};
    for (HPEN* pen : pens) {
        if (*pen)
            DeleteObject(*pen);
        *pen = nullptr;
    }
    if (FaceBrush)
        DeleteObject(FaceBrush);
    FaceBrush = nullptr;

    // The index test keeps the write inside the score slots, which are the first kMaxDocuments
    // entries of the window table. The slot is marked closed before its document is closed.
    while (OpenDocumentCount > 0 && CurrentDocumentIndex < kMaxDocuments) {
        WindowTable[CurrentDocumentIndex].open = 0;
        CloseCurrentDocument();
    }
    ReleaseCachedBuffers();
    if (TextMenu)
        DestroyMenu(TextMenu);
    TextMenu = nullptr;
    FreeWorkBuffers();
    FreeDrumMaps();
    free(DrumNameTable);
    DrumNameTable = nullptr;
    // Comes after the PLShutDownMIDI calls above, whose pointers lead into this library.
    ReleaseMidiLibrary();
}

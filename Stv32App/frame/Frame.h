// Application frame and tool windows: what this subsystem offers the rest of
// the program: the window table, menu state, the user-expression store and the
// shared pens and brushes. The values it fills at start-up and keeps up to
// date for the others are declared by their readers: the font list and the
// international settings by the renderer (render/Render.h), the preferences
// that new documents copy by the model (model/ScoreModel.h).
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/ScoreModel.h"
#include "render/Render.h"

// ---------------------------------------------------------------------------
// Window table: every window of the program has a fixed index.

struct WindowEntry {
    uint8_t open;               // 1 while the window exists
    uint8_t hot;                // palette pointer state
    int32_t rect[4];            // saved rectangle: left, top, right, bottom
    wchar_t className[10];
    HWND window;
    uint16_t untitledNumber;    // score windows only
    int32_t paletteRect[4];     // palette windows only
};

constexpr int kWindowTableEntries = 35;
constexpr int kStaffSheetWindow = 16;
constexpr int kKeyboardWindow = 17;
constexpr int kTempoWindow = 18;
constexpr int kToolbarWindow = 19;
constexpr int kFirstPaletteWindow = 20;
constexpr int kColorPanelWindow = 30;
constexpr int kFrameWindow = 31;
constexpr int kMdiClientWindow = 32;
constexpr int kStatusBarWindow = 33;

extern WindowEntry WindowTable[kWindowTableEntries];

// The remembered windows of the preferences: Open (a show state or an open
// flag), Which (the window's own option word) and the rectangle. Seventeen
// records: Score, Staff Sheet, the eleven palettes (Notes to Color), the
// keyboard, the tempo window, the toolbar and the frame. The Score record's
// Open is the show state of new score windows (0: the caller's) and its
// rectangle the default size of score windows without a saved one (a right
// edge of -1: none).
struct SavedWindowRecord {
    int32_t open;
    int32_t which;
    int32_t rect[4];
};
constexpr int kSavedWindowRecords = 17;
constexpr int kSavedScoreRecord = 0;
extern SavedWindowRecord SavedWindowRecords[kSavedWindowRecords];
extern HWND ActiveScoreWindow;               // active MDI child, 0 when none
extern uint16_t UntitledCounter;

// The current help topic: the frame's Help command shows its page. A dialog
// sets its own topic while it runs and puts the previous one back.
extern uint32_t HelpContext;


// Repaints the Staff Sheet window when it is open.
void InvalidateStaffSheet();
// Repaints the Color palette panel (without erasing) when it is open.
void InvalidateColorPanel();

// Fills the frame's entries of the model's notifications (the menus, the
// Staff Sheet, the Color panel and the expression store); start-up calls it
// with ConnectScoreWindowNotifications and ConnectDialogNotifications.
void ConnectFrameNotifications();

// ---------------------------------------------------------------------------
// Menu state

constexpr UINT kUndoCommand = 120;

// Enables (nonzero) or greys (0) the top-level menus that need a score.
void EnableScoreMenus(int enable);
// Rewrites the Edit menu's Undo item from the current UndoRecord.
void UpdateUndoMenuItem();
// Checks (nonzero) or unchecks an item of the main menu by command.
void SetMenuCheck(UINT id, int checked);
// Enables (nonzero) or greys an item of the main menu by command.
void EnableCommand(UINT id, int enabled);
// Selection and clipboard queries of the menu state, on the current document.
// At least two rows of the current system are shown.
int CanHideStaffRow();
// Some measure between the first and the last selected one is in no range
// (always in pick mode, never for the whole score).
int SelectionHasGaps();
// A staff row of the systems the ranges span is hidden.
int SelectionHasHiddenRows();
// The whole score is selected, or (outside pick mode) a range spans systems.
int SelectionSpansSystems();
// The clipboard holds the text editor's styled text or Unicode text.
int ClipboardHasText();

// ---------------------------------------------------------------------------
// Preferences

// Display byte: 0x08 centimetres, 0x10 MIDI events when printing, 0x20 colour
// when printing, 0x40 background, 0x80 handwritten music symbols.
extern uint8_t PreferenceDisplay;

// Writes an expression under "Expressions\<index>" of the preference root and
// raises UserExpressionCount to index + 1 when it was below; nothing for an
// index of 256 or more. 1 when every value was written, else 0.
int SaveExpressions(uint16_t index, const UserExpression* expression);

// ---------------------------------------------------------------------------
// Pens and brushes made once at start-up and shared by every window

// Dotted black pen of width 1.
extern HPEN DottedPen;
// Solid black pens by width: SolidPens[w - 1] is w units wide (1 to 5).
constexpr int kSolidPenWidths = 5;
extern HPEN SolidPens[kSolidPenWidths];
// Solid light grey pen of width 1.
extern HPEN GreyPen;
// The stock brushes, never deleted.
enum StockBrushIndex {
    kNullBrush = 0, kBlackBrush, kWhiteBrush, kGrayBrush, kDarkGrayBrush, kLightGrayBrush,
    kStockBrushCount
};
extern HBRUSH StockBrushes[kStockBrushCount];
// Solid brush of the 3D face colour as it was at start-up.
extern HBRUSH FaceBrush;
// Makes the shared pens and brushes.
void CreateDrawingTools();

// ---------------------------------------------------------------------------
// Menus and toolbar as the score window uses them

// The Color panel shows the colour in force for the current tool.
void SyncColorPanel();

// The on-screen keyboard's "&QWERTY Keyboard Note Entry" switch (off at start).
extern uint8_t QwertyNoteEntry;

// ---------------------------------------------------------------------------
// Start-up, the message loop and shutdown

// The program's instance and the folder of its program file (no trailing
// backslash).
extern HINSTANCE ProgramInstance;
extern wchar_t ProgramFolder[MAX_PATH];
// The help files, kept only to close the help viewer at exit.
extern wchar_t HelpFilePath[MAX_PATH];
extern wchar_t SecondHelpFile[64];
// The interface fonts of the tool windows and dialogs.
extern HFONT UiFont;
extern HFONT SmallUiFont;
// The accelerator table, the main menu and the Text menu.
extern HACCEL AcceleratorTable;
extern HMENU MainMenu;
extern HMENU TextMenu;
// 1 when no default printer could be read.
extern uint8_t NoPrinter;
// Set while keys of the on-screen keyboard are lit from the caret.
extern uint8_t CaretKeysLit;
// Passes of the message loop since cached buffers were last released.
extern uint16_t PassCounter;

// The single-instance rule, start-up, the loop and the exit code. 0 when the
// command line was handed to a running instance, -1 when start-up failed,
// else the quit message's wParam.
int StavioMain(HINSTANCE instance, const wchar_t* commandLine);
// Brings every subsystem up in order. 1 on success, 0 on failure.
int InitApplication(HINSTANCE instance, HINSTANCE previous, const wchar_t* commandLine);
// Phase 1 registers the window classes and creates the frame (0 when a class
// or the frame cannot be made); phase 0 opens the remembered tool windows and
// the first score (always 1).
int CreateMainWindows(HINSTANCE previous, int phase);
// Registers the program's window classes; 0 when one of them fails.
int RegisterWindowClasses(HINSTANCE instance);
// The message loop until WM_QUIT; returns its wParam.
int RunMessageLoop();
// One message of the loop after it was taken: caret keys, modeless boxes,
// the MDI and program accelerators, then dispatch.
void RouteMessage(MSG& message);
// The exit sequence, run by the frame on WM_DESTROY.
void ShutdownApplication();

// The single-instance mutex name and the hand-off block.
#define STAVIO_MUTEX_NAME L"Stavio5.0.2"
constexpr ULONG_PTR kHandOffMarker = 0xABCD;
constexpr DWORD kHandOffBytes = 520;            // 260 UTF-16 characters
constexpr int kHandOffChars = 259;              // at most, before the terminator
// Sends the command line to the frame of a running instance (WM_COPYDATA);
// at most kHandOffChars characters go, the rest is cut.
void SendCommandLineToFrame(HWND frame, const wchar_t* commandLine);

// ---------------------------------------------------------------------------
// Frame window

// Frame state: set while a close or session end is being asked and from
// WM_DESTROY on; then WM_COMMAND does not reach FrameCommand.
extern uint8_t ShuttingDown;
extern uint8_t PortsClosedInactive;
extern uint8_t ReopenPortsOnFocus;
extern uint8_t ScreenSaverStarting;
// The Shift key (0 or 0x8000) when the last command arrived.
extern uint16_t ShiftDown;

LRESULT CALLBACK FrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK MdiClientSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HWND CreateFrameStatusBar(HWND parent);
void SizeMdiClient(HWND frame);
// Opens the files of a drop, at most up to the sixteenth open score.
void OpenDroppedFiles(HDROP drop);
// Opens the one path of a command line: the first quoted piece when the text
// holds a double quote, else the whole text.
void OpenCommandLineFiles(const wchar_t* text);
// The path OpenCommandLineFiles takes from a text (at most capacity - 1
// characters); empty when there is none.
void CommandLinePath(const wchar_t* text, wchar_t* path, size_t capacity);
// Takes a hand-off block: only the marker, at most cbData / 2 and never more
// than kHandOffChars characters. 1 when a path was opened.
int ReceiveHandOff(const COPYDATASTRUCT* block);

// Hand-off message of older programs; not accepted as a hand-off.
constexpr UINT kOldHandOffMessage = WM_USER + 24;
// The frame's help request from dialogs' Help buttons.
constexpr UINT kDialogHelpMessage = WM_USER + 20;
constexpr UINT kCloseFrameMessage = WM_USER + 25;
// Sent to every open score window after the font list was rebuilt; wParam
// is the handle of a movable block of new font indexes by old index.
constexpr UINT kFontsRemappedMessage = WM_USER + 15;
// Tells the on-screen keyboard to release every key lit from the caret.
constexpr UINT kReleaseCaretKeysMessage = WM_USER + 22;
// The MIDI timing library's notice that recorded input waits.
constexpr UINT kRecordedInputMessage = WM_USER + 102;

// Command dispatch: runs the command of a menu item, accelerator or tool
// window and returns 1; an id it does not know goes to the active score
// window (0), and so do the recent files 111-117 to OpenRecentFile (0).
// A command that needs a document does nothing while none is current.
int FrameCommand(WPARAM wParam, LPARAM lParam);
// 1 when FrameCommand runs the id itself rather than forwarding it.
int IsFrameCommand(uint16_t id);
// Commands without a menu item: the print preview, restacking the tool
// windows and Select Range.
constexpr uint16_t kPrintPreviewCommand = 40124;
constexpr uint16_t kRestackToolWindowsCommand = 2617;
constexpr uint16_t kSelectRangeCommand = 2620;
// The active MDI child (a score window), null when none.
HWND ActiveChildWindow();
// The click-on flag (mirrored into the MIDI timing library by Click On/Off)
// and the floating-windows flag (the next ShowOwnedPopups argument).
extern uint32_t ClickOnFlag;
extern uint32_t FloatingWindowsFlag;
// Score > Percussion Staff on the first range's staff row.
void SetupPercussionStaff();
// View > Floating Windows: hides or shows every owned popup of the frame.
void ToggleFloatingWindows();
// Score > Open VST Stage: starts the host program of the program folder.
void LaunchVstHostProgram();
// Change Pitch/Transpose is Change Drum: exactly one selected range, on a
// percussion row of a staff whose drum map is loaded.
int ChangeDrumApplies();
// Opens the help page of a help context (0: the index page) with the shell.
void OpenHelpTopic(uint32_t context);
// The path of that page, at most capacity characters with the NUL.
void HelpTopicPath(uint32_t context, wchar_t* path, size_t capacity);
// Opens the maker's home page; alert 64 when no browser could be started.
void OpenMakerHomePage();
// The maker's home-page address.
extern const wchar_t* MakerHomePage;
// How pages and addresses are opened (ShellExecute "open" by default); a
// result of 32 or less is a failure. Null puts the default back.
typedef INT_PTR (*ShellOpenProc)(HWND owner, const wchar_t* target);
void SetShellOpenProc(ShellOpenProc proc);
// Setup > Toolbar Setup; the dialog's result.
int RunToolbarSetup();
// Brings the toolbar's buttons up to date with the menus.
void UpdateToolbarStates();
// Puts the Text menu (nonzero) or the Notes menu (0) at the third position.
void SetTextMenuMode(int textMode);
// Menu state: the items of the top-level menu at a position, and the menu
// help of a highlighted item.
void EnableMenus(int position);
void SetMenuHelpContext(WPARAM wParam, HMENU menu);
void ShowMenuHelp(WPARAM wParam, HMENU menu);
// The on-screen keyboard's keys played from MIDI input.
void KeyboardNoteOn(uint8_t note, uint8_t colour);
void KeyboardNoteOff(uint8_t note);

// Window procedures of the tool windows.
LRESULT CALLBACK StaffSheetWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK KeyboardWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TempoWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ToolbarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PaletteWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Start-up resources

// Scans the installed TrueType families into FontList and finds the faces
// the program needs. 1 when FileStatus is 0 afterwards; else 0 with
// FileStatus -1005 (no family or no music face: the list is then empty) or
// 8 (memory).
int CheckRequiredFonts();
// The font-enumeration callbacks: count the raster and TrueType families;
// add a TrueType family to the scratch list (sorted by the first character
// of the face name, each face once). 1 goes on, 0 stops.
struct FontScanList {
    LOGFONTW* records;
    int capacity;
    int count;
};
int CALLBACK CountFontFaces(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM counter);
int CALLBACK AddFontToList(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM list);
// Scans the fonts again after the system or printer settings changed, maps
// the old font indexes onto the new list and tells every open score
// (kFontsRemappedMessage). A scan that finds no usable list keeps the old one.
void RebuildFontList();
// The index of each required face in a font list by exact face name (the
// text faces 0 and the others -1 when missing; the three fret faces all -1
// unless all three are there).
void FindRequiredFaces(const LOGFONTW* records, int count, int16_t indexes[kRequiredFaceCount]);
constexpr uint16_t kFontStatusMissing = static_cast<uint16_t>(-1005);

// The shared work buffers, owned for the whole run.
constexpr SIZE_T kEventWorkBufferBytes = 24576;
constexpr SIZE_T kSmallWorkBufferBytes = 2048;
constexpr SIZE_T kEditWorkBufferBytes = 8192;
constexpr SIZE_T kRowTableBytes = 1950;
extern HGLOBAL EventWorkBuffer;
extern HGLOBAL SmallWorkBuffer;
extern HGLOBAL EditWorkBuffer;
extern void* RowTable;
// The bytes of the shared work buffers and the row table now allocated.
uint32_t PooledBufferByteCount();
// Loads the low-memory texts and allocates the work buffers, the row table
// and, for the expressions stored in the preferences, the expression table.
// 1 when every block exists, else 0.
int AllocateWorkBuffers();
// Frees what AllocateWorkBuffers made and the font list.
void FreeWorkBuffers();
// Reads the [intl] section of the profile into IntlSettings.
void ReadIntlSettings();

// ---------------------------------------------------------------------------
// Preferences

// The saved window records (SavedWindowRecords) in their order: Score,
// Staff Sheet, the eleven palettes, keyboard, tempo window, toolbar, frame.
constexpr int kSavedStaffSheetRecord = 1;
constexpr int kSavedFirstPaletteRecord = 2;
constexpr int kSavedKeyboardRecord = 13;
constexpr int kSavedTempoRecord = 14;
constexpr int kSavedToolbarRecord = 15;
constexpr int kSavedFrameRecord = 16;
// The preference root under HKEY_CURRENT_USER.
#define STAVIO_PREFERENCE_ROOT L"SOFTWARE\\Wexa\\Stavio\\5.0"

// The names under the root: the twelve subkeys ("RecordInfo", "MIDIPorts",
// "MIDIClick", "MIDIThru", "Windows", "Fonts", "MeasureNumbers", "Flags",
// "Tab", "Colors", "Buffers", "Expressions"), the window subkeys of the saved
// window records in their order and the font subkeys of the thirty
// preference text styles in theirs.
struct PreferenceNameTable {
    const wchar_t* subkeys[12];
    const wchar_t* windows[kSavedWindowRecords];
    const wchar_t* fonts[kPrefTextStyleCount];
};
extern const PreferenceNameTable PreferenceNames;

// The export type byte: kept and written back as read.
extern uint8_t PreferenceExportType;

// Single values under a subkey of an open key `root` (null: nothing stored).
// Each opens its subkey, reads or writes and closes it again.
//
// A text (REG_SZ) into capacity characters with its terminator: its length,
// or -1 (and an empty text) when it is missing, of another type or has no
// room for the terminator.
int ReadPrefText(HKEY root, const wchar_t* subkey, const wchar_t* name, wchar_t* text, size_t capacity);
// A Number: the low 16 bits of a four-byte REG_DWORD, else the fallback.
int16_t ReadPrefNumber(const wchar_t* name, const wchar_t* subkey, int16_t fallback, HKEY root);
// A Flag: exactly "Yes" is 1, any other text 0; a missing or empty text, or
// one longer than 7 characters, gives the fallback.
int ReadPrefFlag(const wchar_t* name, const wchar_t* subkey, HKEY root, int fallback);
// A Letter: "B" is 1; "A", anything else or nothing 0.
int ReadPrefLetter(const wchar_t* name, const wchar_t* subkey, HKEY root);
// "Yes" or "No", "A" (0) or "B" (1), with the terminator. 1 when written.
int WritePrefYesNo(int flag, const wchar_t* subkey, HKEY root, const wchar_t* name);
int WritePrefLetter(int letter, HKEY root, const wchar_t* subkey, const wchar_t* name);
// A saved window record from the subkey `name` of an open "Windows" key:
// values that are present replace the record's; when the rectangle read is
// empty (right not beyond left or bottom not below top, -1 meaning no size)
// the record stays whole as it was.
void ReadPrefWindow(HKEY windows, const wchar_t* name, SavedWindowRecord* record);
int WritePrefWindow(HKEY windows, const wchar_t* name, const SavedWindowRecord* record);
// A text style from the subkey `name` of an open "Fonts" key: a face name
// becomes its font index, a size, style and alignment replace the record's;
// with a measuring device context the line height becomes the face's height
// at the size on screen.
void ReadPrefFont(HKEY fonts, const wchar_t* name, HDC dc, TextStyleRecord* record);
// Writes the face name (when the font index names a face of the list), the
// size, style and alignment. 1 when all was written.
int WritePrefFont(HKEY fonts, const wchar_t* name, const TextStyleRecord* record);

// Built-in defaults of every preference, then the [intl] settings.
void SetDefaultPreferences();
// Reads every preference the registry holds over the defaults; on a first
// run (no expression stored) adds and stores the default expressions.
void LoadPreferences();
// Writes every preference and the recent-file list; nothing when the root
// cannot be created.
void SavePreferences();

// ---------------------------------------------------------------------------
// The recent-file list: the seven score files opened or saved last, entry 0
// the most recent, an empty entry (and every entry after it) unused.

constexpr int kRecentFiles = 7;
constexpr int kRecentFileChars = 260;          // with the terminator
constexpr UINT kFirstRecentFileCommand = 111;
constexpr UINT kRecentFileSeparator = 0xABCD;  // command id of the separator before the items
extern wchar_t RecentFileList[kRecentFiles][kRecentFileChars];
// Room for a label of FormatRecentFileLabel with its terminator.
constexpr int kRecentLabelChars = 72;

// Puts a path into the list at a slot (0: the head); a path already listed
// moves there. Paths longer than 259 characters are cut.
void UpdateRecentFiles(int slot, const wchar_t* path);
// Puts the path of a file object (after a save) at the head.
void AddFileToRecentList(const CWinFile* file);
// Removes an entry, closing the gap.
void RemoveRecentFile(int index);
// The label of an entry (at most 70 characters and the terminator): the path
// after the current directory when it lies there, a long one shortened with
// "..." in the middle.
void FormatRecentFileLabel(wchar_t* label, int index);
// Brings the recent-file items of the File submenu in line with the list.
void InsertRecentFileItems(HMENU fileMenu);
// Opens (or brings forward) the score of the entry of a command id 111-117;
// the order of the list stays.
void OpenRecentFile(uint16_t id);
// Reads the list from the registry; the registry's result of opening the root
// key, else of closing it.
LSTATUS LoadRecentFiles();
// Writes the entries in use; the result of creating the key, else of closing it.
LSTATUS SaveRecentFiles();

// Multiplies every tempo of the current score by a factor: each measure's
// tempo and each live tempo change, as whole(tempo x factor + 0.5) limited to
// 10..400; the score is marked modified.
void ScaleScoreTempo(float factor);

// ---------------------------------------------------------------------------
// Palette panels and the current tool

// One button of a palette panel. The rectangle is in panel coordinates: the
// panel's buttons start 14 pixels below the client top (the title strip), so
// the button covers the client rectangle (left, top + 14, right, bottom + 14).
struct PaletteButton {
    int32_t left, top, right, bottom;
    uint16_t imageX, imageY;    // bitmap position inside the client rectangle
    uint8_t imageIndex;         // bitmap id = the panel's bitmap base + index
    uint8_t kind;               // CurrentToolKind when chosen (2: a modifier)
    uint8_t pressed;            // 1 while shown pressed
    uint16_t code;              // CurrentToolCode when chosen
    wchar_t tip[256];           // tooltip text, read in place by the tooltip
};
constexpr int kPaletteTitleHeight = 14;
// The button's client rectangle.
inline RECT PaletteButtonRect(const PaletteButton& button)
{
    return RECT{button.left, button.top + kPaletteTitleHeight, button.right, button.bottom + kPaletteTitleHeight};
}

// The current tool, written by the panels, read by the score window and the
// editing code: CurrentToolKind and CurrentToolCode (model/ScoreModel.h, the
// model reads them too) and these.
// Line style of the Graphics and Tools tools: 0 dotted, 1-5 thickness.
extern uint16_t CurrentToolStyle;
extern uint16_t CurrentToolExtra;
// The cursor of a Notes or Clefs tool.
extern HCURSOR CurrentToolCursor;
// The user expression the Expressions tool places.
extern int16_t CurrentToolExpression;
// Set while the Color panel's colour chooser runs: palette windows then
// ignore clicks, keys and the text-tool message.
extern uint8_t PaletteBusy;

// Note entry modifiers of the Notes panel (EntryParentheses is the model's).
// EntryDots: bit 0 a dot, bit 1 a double dot (never both). EntryTupletRatio:
// first number x 16 + second.
extern uint8_t EntryDots;
extern uint8_t EntryTuplet;
extern uint16_t EntryTupletRatio;
// Set while the Notes panel's choice is a rest: the duration keys choose rests.
extern uint8_t NotesRestMode;
// Set by Shift+T: caret entry ties the next note it enters and clears it.
extern uint8_t TiePending;

// Panel protocol: operations of a panel procedure. The parameter of a click
// is the client point (x low, y high 16 bits, both signed); of a key the key
// code.
enum PanelOperation { kPanelPaint = 0, kPanelClick = 1, kPanelKey = 2, kPanelInit = 5 };
typedef void (*PanelProcedure)(HDC dc, int operation, uint32_t parameter);

// What every panel is: its procedure, button table, title and help topic,
// the title of its tooltip windows and its bitmap base.
struct PaletteDefinition {
    PanelProcedure procedure;
    PaletteButton* buttons;
    int buttonCount;
    uint16_t titleId;
    uint16_t helpTopic;
    const wchar_t* tipTitle;
};
constexpr int kPaletteCount = 11;
constexpr int kNotesPanelWindow = 20;
constexpr int kGraphicsPanelWindow = 22;
constexpr UINT kFirstPaletteMenuCommand = 2606;
constexpr UINT kSelectTextToolMessage = WM_USER + 14;
// By window-table index 20 to 30; null for any other index.
const PaletteDefinition* PaletteOf(int index);
// The string id of a button's tooltip.
UINT PaletteTipStringId(int index, int button);

// One tooltip window per button of the panel, owned by the palette window.
void CreatePaletteTooltips(HWND window, int index);
// Moves a palette window from one panel to another (sizes, tooltips, tool).
void SwitchPanel(HWND window, HDC dc, int newIndex, int oldIndex);
// The next panel after `current` in the direction of `step` (+1 or -1,
// wrapping 30 -> 20) that is not open; 0 when every other one is.
int NextClosedPanel(int current, int step);
void ShowPaletteMenu(HWND window, int x, int y);
void SelectPanelByMenu(HWND window, int index);
// Applies a Notes key code (digits, D, F, N, R, S, T, Shift letters as 0x4000
// + letter, Shift+D as 0xBA), bringing the Notes panel forward in the first
// open palette window; works without any palette window open.
void RefreshNotesPalette(uint16_t keyCode);
// Puts the user on the Graphics panel's Text tool, opening the panel.
void EnsureGraphicsPalette();
// The title strip of a panel's paint: the switching arrows (when a panel is
// closed) and the title.
void DrawPanelTitleStrip(HDC dc, int index);
void DrawPanelArrows(HDC dc, int index);

// The Notes panel.
constexpr int kNotesButtonCount = 27;
extern PaletteButton NotesButtons[kNotesButtonCount];
void NotesPanelProc(HDC dc, int operation, uint32_t parameter);
void DrawTupletButton(HDC dc);
void SelectNotesTool();
void ToggleNotesButton(int button);
void NotesSelectButton(int button);
// The index of the Notes panel's chosen note, rest or accidental button.
int NotesChoice();
// The other panels' procedures.
void ClefsPanelProc(HDC dc, int operation, uint32_t parameter);
void GraphicsPanelProc(HDC dc, int operation, uint32_t parameter);
void ToolsPanelProc(HDC dc, int operation, uint32_t parameter);
void DynamicsPanelProc(HDC dc, int operation, uint32_t parameter);
void Marks1PanelProc(HDC dc, int operation, uint32_t parameter);
void Marks2PanelProc(HDC dc, int operation, uint32_t parameter);
void SymbolsPanelProc(HDC dc, int operation, uint32_t parameter);
void GuitarPanelProc(HDC dc, int operation, uint32_t parameter);
void ExpressionsPanelProc(HDC dc, int operation, uint32_t parameter);
void ColorPanelProc(HDC dc, int operation, uint32_t parameter);

// Button drawing.
// A button face in two bands over (left - 1, top) to (right + 1, bottom + 2):
// the upper h / 2.1 rows light, the rest darker; blue-grey when not raised.
void FillButtonFace(const RECT* rect, int raised, HDC dc);
// The face of an owner-drawn button or cell filled in one colour: the pressed
// look (look 0) or the raised look (any other); Draw3DFrame goes over it.
void FillSolidRect(const RECT* rect, HDC dc, int look);
// A one-pixel 3D frame just inside the rectangle: raised (style 1) light on
// top and left, grey on the right and bottom; sunken (any other style) the
// other way. Nothing when the inset rectangle is empty.
void Draw3DFrame(const RECT* rect, HDC dc, int style);
// A bitmap button on the rectangle inset by one (the caller's rectangle is
// changed): face, bitmap base + image index at the image offset; pressed
// (raised not 1) one pixel lower inside a dark frame.
void DrawFrameWithImage(RECT* rect, const PaletteButton* button, uint16_t bitmapBase, int raised, HDC dc);
// A bitmap button of a palette panel at its client rectangle, with a light
// separator line on its left while raised.
void DrawPaletteButton(const PaletteButton* button, int raised, HDC dc, uint16_t bitmapBase);

// ---------------------------------------------------------------------------
// Tempo window (class CLTempo): the tempo at the caret as a metronome mark
// above a slider with a metronome scale and the buttons "-", "Reset", "+".

// Message 1124 (the library's beat) as the score window forwards it.
constexpr UINT kTempoBeatMessage = WM_USER + 100;

// One band of the slider's scale: its rectangle, the display value at its
// bottom and the step of 8 pixels.
struct TempoScaleBand {
    RECT rect;
    int16_t first;
    int16_t step;
};
constexpr int kTempoScaleBandCount = 7;
extern const TempoScaleBand TempoScaleBands[kTempoScaleBandCount];
// The note picture of a beat length in ticks; `dotted` adds the dot picture.
struct BeatGlyph {
    int16_t beat;
    uint16_t bitmap;
    uint8_t dotted;
};
constexpr int kBeatGlyphCount = 11;
extern const BeatGlyph BeatGlyphTable[kBeatGlyphCount];

// The knob's centre y for a tempo (quarter notes per minute) and a beat
// length, and back: the tempo for a y of the slider.
int TempoToKnobY(int tempo, int beat);
int KnobYToTempo(int y, int beat);
RECT TempoKnobRect(int tempo, int beat);
// Drawing: the whole client, the metronome mark, the knob and one button
// (0 "-", 1 "+", 2 "Reset"), raised or pressed.
void PaintTempoWindow(HDC dc);
void DrawMetronomeMark(HDC dc, int beat, int tempo);
void DrawTempoKnob(HDC dc, int beat, int tempo);
void DrawTempoButton(int which, HDC dc, int raised);
// The mouse loops while the button is held: they return the tempo reached
// (the first two) or 1 when Reset was released over itself.
int DragTempoKnob(HWND window, POINT start);
int StepTempoButton(HWND window, int up);
int TrackResetButton(HWND window);

// One waiting notification of the MIDI timing library (1124 to 1129) for its
// message window is sent to that window; a mouse loop calls it on each pass
// so that playback goes on while the button is held.
void ForwardLibraryNotification();

// ---------------------------------------------------------------------------
// Toolbar (class CLToolbar) and Toolbar Setup: a row-wrapped strip of up to 90
// buttons, each one of the tools below; the arrangement is kept in the
// registry under "Tools".

// One button: its client rectangle, the tool it shows (0 ends the list), and
// whether it is drawn raised (1) or pressed (0) and enabled (1) or grey (0).
struct ToolbarSlot {
    int32_t left, top, right, bottom;
    uint16_t tool;
    int32_t up;
    int32_t enabled;
};
constexpr int kToolbarSlots = 90;
extern ToolbarSlot ToolbarSlots[kToolbarSlots];
// Tool ids run from 1 to 89; 0 is no tool.
constexpr int kToolCount = 90;
constexpr uint16_t kBlankSpaceTool = 1;
constexpr uint16_t kWebLinkTool = 83;
constexpr int kToolRowHeight = 27;
// The tool names are strings kToolNameBase + id.
constexpr UINT kToolNameBase = 11400;
// The default arrangement.
constexpr int kDefaultToolCount = 21;
extern const uint16_t DefaultToolbarLayout[kDefaultToolCount];
// The font index and point size the Font and Font Size buttons drew last.
extern int16_t ShownToolFont;
extern int16_t ShownToolSize;
// On while buttons are drawn with their frames (Toolbar Setup's previews
// switch it off).
extern uint8_t ToolButtonFrames;
// The sizes of the Font Size button's menu (commands 1201-1216).
constexpr int kFontSizeChoices = 16;
constexpr UINT kFirstFontSizeCommand = 1201;
extern const uint16_t FontSizeChoices[kFontSizeChoices];

// The command a tool sends to the frame (0 for an id of no tool), the width
// of its button and its group in Toolbar Setup's tree (0-8: Various, File,
// Edit, Notes, Text, Measures, Score, View, Setup).
uint16_t ToolCommand(uint16_t tool);
int ToolWidth(uint16_t tool);
int ToolCategory(uint16_t tool);

// The slots from the registry, else the default arrangement (then saved);
// the shown font and size. Tool ids outside 1..89 are passed over.
void LoadToolbarLayout();
// Writes the slots; the registry's result of creating the key, else of
// closing it.
LSTATUS SaveToolbarLayout();
// Lays the buttons out for the toolbar's client width (and, with the flag,
// makes their tooltips again); the client size they need: height in the high
// 16 bits, width in the low.
uint32_t BuildToolbar(int tooltips);
// Resizes the toolbar window so that its client area has this size.
void FitToolbarWindow(int width, int height);
// 1 when the toolbar may take one more button.
int ToolbarFitsScreen();
// Drawing.
void DrawToolbar(HDC dc, const RECT* client);
void DrawBitmapTool(const RECT* rect, uint16_t tool, int up, int enabled, HDC dc);
void DrawTextTool(int up, const RECT* rect, uint16_t tool, int enabled, HDC dc);
void DrawFittedText(HDC dc, int x, int baseline, int width, const wchar_t* text);
void DrawWebLinkTool(int up, int enabled, HDC dc, const RECT* rect);
void DrawToolSample(int control, uint16_t tool, HWND dialog);
// A press at a client point of the toolbar, tracked until the button goes up.
void ToolbarClick(int x, int y);
// The Font Size button's menu below a slot.
void ShowFontSizeMenu(int slot);
// Toolbar Setup's dialog procedure (dialog 2710).
INT_PTR CALLBACK ToolbarSetupDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// The on-screen keyboard

// One of the 88 keys (key index 0-87 = MIDI notes 21-108): white (1) or
// black (0), the presses holding it (marked while above 0), the colour index
// of its mark (a custom colour of the document) and the mark's top-left
// corner; the mark is the ellipse in (x, y) to (x + 7, y + 13).
struct KeyboardKey {
    uint8_t white;
    uint8_t count;
    uint16_t colour;
    int16_t x;
    int16_t y;
};
constexpr int kKeyboardKeyCount = 88;
constexpr int kKeyboardLowestNote = 21;
constexpr int kKeyboardHighestNote = 108;
extern KeyboardKey KeyboardKeys[kKeyboardKeyCount];
// The QWERTY octave 0-7 (4 at start): its first key is C of that octave.
extern int16_t KeyboardOctave;
// Sends a key's note for the current staff and voice: on (velocity 80) into
// the MIDI timing library's record ring and to the output; off (velocity 64)
// once for every press the key holds.
void PlayKeyboardNote(int key, int on);
// Clears a key's presses and its mark.
void ReleaseKeyMark(int key);
// Every held key played off and unmarked.
void ReleaseAllKeys();
// Follows the mouse while it drags the QWERTY octave marker.
void DragOctaveMarker(HWND window, POINT start);

// The main menu as a living object: which items are grey, checked or
// relabelled, the Undo item, the swap of the Notes menu for the Text menu, and
// the menu help (the status-bar line and the help context of the highlighted
// item).

#include "frame/Frame.h"

#include <commctrl.h>

#include <initializer_list>

#include "midi/MidiServices.h"
#include "model/ScoreModel.h"
#include "resources/ResourceIds.h"

namespace {

constexpr UINT kUndoVerbString = 10798;      // "&Undo"
constexpr UINT kRedoVerbString = 10799;      // "&Redo"
constexpr UINT kUndoFormatString = 10797;    // "%s %s \tCtrl+Z"
// Operation code 5, for example, uses string 10706.
constexpr UINT kUndoLabelBase = 10701;       // plus the operation code
constexpr UINT kHideFloatingString = 10919;
constexpr UINT kShowFloatingString = 10920;
constexpr UINT kChangePitchString = 10921;
constexpr UINT kChangeDrumString = 10922;

constexpr int kMaxMeasureCount = 9999;
constexpr int kMaxStaffCount = 64;
constexpr uint8_t kRowShown = 0x01;
constexpr uint8_t kTablatureStaff = 1;

// Top-level positions of the menu bar while no score window is maximised.
enum MenuPosition { kFileMenu = 0, kEditMenu, kNotesMenu, kMeasuresMenu, kScoreMenu, kViewMenu, kWindowsMenu,
                    kSetupMenu, kHelpMenu };
// Submenus of Notes and Windows by position.
constexpr int kNotesSubmenus[] = {0, 1, 2, 3, 4, 8};
// These positions count within the Notes menu, the last one within Windows. They must follow the
// menu resource, because submenus have no command id to be found by.
constexpr int kAttributesPosition = 0;
constexpr int kVoicePosition = 1;
constexpr int kAccidentalsPosition = 2;
constexpr int kStemsPosition = 3;
constexpr int kBeamsPosition = 8;
constexpr int kPalettePosition = 0;

// Null before the frame window exists or when it has no menu; the callers then do nothing.
HMENU FrameMenu()
{
    HWND frame = WindowTable[kFrameWindow].window;
    return frame ? GetMenu(frame) : nullptr;
}

// 1 while the active score window is maximised: its system menu then takes
// the first position of the menu bar.
int MaximisedShift()
{
    HWND client = WindowTable[kMdiClientWindow].window;
    if (!client)
        return 0;
    // WM_MDIGETACTIVE returns the active child and writes its maximised state through lParam. With
    // a shift of 1 the Notes menu is at position 3 instead of 2.
    BOOL maximised = FALSE;
    HWND active = reinterpret_cast<HWND>(
        SendMessageW(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximised)));
    return active && maximised ? 1 : 0;
}

// The menu functions for Edit through Windows read document, view and selection without testing
// them, and rely on this check having been made.
bool ScoreOpen()
{
    return OpenDocumentCount > 0 && CurrentDocument && CurrentView && CurrentSelection;
}

// A whole-score selection counts only while it is also displayed; otherwise at least one range is
// needed.
bool SelectionShown()
{
    return CurrentSelection && (CurrentSelection->rangeCount > 0 ||
                                (CurrentSelection->wholeScore && CurrentSelection->wholeScoreDisplay));
}

bool WholeScoreSelected()
{
    return CurrentSelection && CurrentSelection->wholeScore && CurrentSelection->wholeScoreDisplay;
}

bool PickMode()
{
    return CurrentSelection && CurrentSelection->mode == 1;
}

// Limits the count to the size of the range array, so loops over it stay in bounds; 0 without a
// selection.
int RangeCount()
{
    return CurrentSelection ? (CurrentSelection->rangeCount < kMaxSelectionRanges ? CurrentSelection->rangeCount
                                                                                  : kMaxSelectionRanges)
                            : 0;
}

// A stored editor handle may outlive its window, so it is checked before messages are sent to it.
HWND ActiveEditor()
{
    if (!CurrentView)
        return nullptr;
    HWND editor = CurrentView->textEditor;
    return editor && IsWindow(editor) ? editor : nullptr;
}

// Items of one top-level menu (or its submenus) by command.
void Enable(HMENU menu, UINT id, bool enabled)
{
    // MF_BYCOMMAND also finds items in nested submenus, so the top-level menu is enough.
    EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void Check(HMENU menu, UINT id, bool checked)
{
    CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

// Rewrites an item's text and keeps its state.
void Relabel(HMENU menu, UINT id, UINT stringId)
{
    wchar_t text[64] = L"";
    // A string that cannot be loaded leaves the old label in place.
    if (!LoadStringW(ProgramInstance, stringId, text, 64))
        return;
    // The result -1 means that the item does not exist, for example while another menu takes this
    // menu's place.
    const UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    if (state == static_cast<UINT>(-1))
        return;
    // ModifyMenuW replaces the flags together with the text, so grey and checked have to be passed
    // in again.
    ModifyMenuW(menu, id, MF_BYCOMMAND | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), id, text);
}

// The terms of the menu state, computed once per call.
struct MenuTerms {
    // Room for another document, nothing playing, page view, a selection, one that covers systems,
    // one with gaps, one whose ranges are all marked in rangeByte1, selected text in the editor, a
    // tablature staff in the score, and something to paste. Terms about the score selection are
    // false when there is none.
    bool open, room, idle, paged, sel, rows, gaps, spans, textsel, taba, paste;
};

MenuTerms ComputeTerms()
{
    MenuTerms t = {};
    t.open = ScoreOpen();
    t.room = OpenDocumentCount < kMaxDocuments;
    // Without a score both this and the next term are true, so they do not block items that need
    // no score.
    t.idle = !t.open || CurrentPlaybackMode() == 0;
    t.paged = !t.open || CurrentView->linearView == 0;
    HWND editor = ActiveEditor();
    if (editor) {
        DWORD start = 0, end = 0;
        SendMessageW(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // Different ends mean that text is selected; a bare caret gives equal values.
        t.textsel = start != end;
    }
    // The terms below read the document and the selection, so the function has to return here when
    // no score is open.
    if (!t.open) {
        t.paste = editor && ClipboardHasText();
        return t;
    }
    t.sel = SelectionShown() || PickMode();
    t.rows = t.sel && SelectionSpansSystems();
    t.gaps = t.sel && SelectionHasGaps();
    t.spans = t.sel && !PickMode();
    // One range with a zero byte makes the term false and stops the loop. A whole-score selection
    // without ranges never enters it and stays true.
    for (int i = 0; t.spans && i < RangeCount(); ++i)
        t.spans = CurrentSelection->ranges[i].rangeByte1 != 0;
    for (int staff = 0; staff < CurrentDocument->header.staffCount && staff < kMaxStaves; ++staff)
        t.taba = t.taba || CurrentStaves[staff].kind == kTablatureStaff;
    // Copied music can be pasted only while no selection is shown; text needs an open editor and
    // text on the clipboard.
    t.paste = (ClipboardChain.holdsContent != 0 && !SelectionShown()) || (editor && ClipboardHasText());
    return t;
}

void EnableFileMenu(HMENU menu, const MenuTerms& t)
{
    // New and Open need a free document slot as well as silence. The next group needs an open
    // score instead.
    for (UINT id : {IDM_FILE_NEW, IDM_FILE_NEW_DEFAULT_SCORE, IDM_FILE_OPEN})
        Enable(menu, id, t.room && t.idle);
    for (UINT id : {IDM_FILE_CLOSE, IDM_FILE_SAVE, IDM_FILE_SAVE_AS, IDM_FILE_EXPORT_SCORE_TEMPLATE,
                    IDM_FILE_EXPORT_MUSICXML, IDM_FILE_EXPORT_MIDI, IDM_FILE_EXPORT_QUILLON_SEQUENCER,
                    IDM_FILE_EXPORT_SETTINGS_TO_DEFAULT_TEMPLATE, IDM_FILE_PAGE_SETUP})
        Enable(menu, id, t.open && t.idle);
    // Reverting needs unsaved changes and a file to return to.
    Enable(menu, IDM_FILE_REVERT_TO_SAVED, t.open && t.idle && CurrentDocument->header.modified && CurrentFile);
    Enable(menu, IDM_FILE_EXTRACT_PARTS, t.open && t.idle && t.paged);
    Enable(menu, IDM_FILE_PRINT_SELECTION, t.open && t.idle && !NoPrinter && t.sel);
    Enable(menu, IDM_FILE_PRINT, t.open && t.idle && !NoPrinter);
    Enable(menu, IDM_FILE_EXIT, t.idle);
    InsertRecentFileItems(menu);
}

void EnableEditMenu(HMENU menu, const MenuTerms& t)
{
    Enable(menu, IDM_EDIT_CUT, t.sel || t.textsel);
    Enable(menu, IDM_EDIT_COPY, t.sel || t.textsel);
    Enable(menu, IDM_EDIT_PASTE, t.idle && t.paste);
    // Clear is available with an open editor even when none of its text is selected.
    Enable(menu, IDM_EDIT_CLEAR, t.sel || ActiveEditor());
    // The tools of text entry keep Select All to their own text.
    const uint8_t tool = CurrentView->tool;
    const bool toolSelects = tool != '0' && tool != '1' && tool != '2';
    Enable(menu, IDM_EDIT_SELECT_ALL, t.idle && toolSelects && !WholeScoreSelected());
    Enable(menu, kSelectRangeCommand, t.idle);
    // Relies on the four nudge commands having consecutive ids from left to down.
    for (UINT id = IDM_EDIT_NUDGE_LEFT; id <= IDM_EDIT_NUDGE_DOWN; ++id)
        Enable(menu, id, t.sel);
}

void EnableNotesMenu(HMENU menu, const MenuTerms& t)
{
    const uint8_t tool = CurrentView->tool;
    // With these tools the three alignment items are set and the function returns, because the
    // note commands do not apply. Only tool '0' can use them; the other two get them grey and
    // unchecked.
    if (tool == '0' || tool == '1' || tool == '2') {
        const uint16_t align = CurrentView->textAlign;
        const struct {
            UINT id;
            uint16_t align;
        } items[] = {{IDM_TEXT_ALIGN_LEFT, 0}, {IDM_TEXT_ALIGN_MIDDLE, 6}, {IDM_TEXT_ALIGN_RIGHT, 2}};
        for (const auto& item : items) {
            Enable(menu, item.id, tool == '0');
            Check(menu, item.id, tool == '0' && align == item.align);
        }
        return;
    }
    // Submenus have no command id, so they are greyed by position; their items are set by id
    // afterwards.
    for (int position : kNotesSubmenus)
        EnableMenuItem(menu, position, MF_BYPOSITION | (t.sel ? MF_ENABLED : MF_GRAYED));
    for (UINT id : {140u, 141u, 142u, 143u, 40059u, 145u, 144u, 146u, 147u, 148u, 2623u, 2624u, 151u, 152u, 153u,
                    2625u, 149u, 150u, 154u, 155u, 156u, 157u, 158u, 160u, 40061u, 40062u, 40063u, 40064u})
        Enable(menu, id, t.sel);
    for (UINT id = IDM_NOTES_VOICE_SET_TO_VOICE_1; id <= IDM_NOTES_VOICE_SET_TO_VOICE_8; ++id)
        Enable(menu, id, t.sel);
    Relabel(menu, IDM_NOTES_CHANGE_PITCH_TRANSPOSE, ChangeDrumApplies() ? kChangeDrumString : kChangePitchString);
    // The first range stands for the selection: the command is grey when its staff is tablature
    // already, or when the score has no tablature staff.
    const uint16_t firstStaff = CurrentSelection->ranges[0].staff;
    const bool firstIsTablature = firstStaff < kMaxStaves && CurrentStaves[firstStaff].kind == kTablatureStaff;
    Enable(menu, IDM_NOTES_MAKE_TABLATURE, t.sel && t.taba && !firstIsTablature);
    Enable(menu, IDM_NOTES_GUESS_DURATIONS, t.sel && t.spans);
}

void EnableMeasuresMenu(HMENU menu, const MenuTerms& t)
{
    // At 9999 measures no more can be added.
    Enable(menu, IDM_MEASURES_ADD_MEASURE, CurrentDocument->header.measureCount < kMaxMeasureCount);
    for (UINT id : {IDM_MEASURES_DELETE_MEASURE, IDM_MEASURES_BARLINE_TYPES, IDM_MEASURES_ENDINGS,
                    IDM_MEASURES_CODA_PHRASES, IDM_MEASURES_MEASURE_NUMBERS, IDM_MEASURES_COMPRESSED_RESTS})
        Enable(menu, id, t.idle);
    // A selection with gaps greys these three. Without any selection the gap term is false, so
    // they stay available.
    for (UINT id : {IDM_MEASURES_TEMPO, IDM_MEASURES_TIME_SIGNATURE, IDM_MEASURES_KEY_SIGNATURE})
        Enable(menu, id, t.idle && !t.gaps);
    Enable(menu, IDM_MEASURES_ALIGN_PLAYBACK, t.sel);
    Enable(menu, IDM_MEASURES_SWING_PLAYBACK, t.sel);
    Enable(menu, IDM_MEASURES_ALIGN_SPACING, t.idle && t.spans && !t.gaps);
}

void EnableScoreMenu(HMENU menu, const MenuTerms& t)
{
    // Without a page node nothing is changed, and the items keep their previous state.
    const PageNode* page = GetPageNode(static_cast<int16_t>(CurrentView->currentPage));
    if (!page)
        return;
    const ScoreHeader& header = CurrentDocument->header;
    Enable(menu, IDM_SCORE_ADD_PAGE, t.paged && t.idle);
    Enable(menu, IDM_SCORE_DELETE_PAGE, t.paged && t.idle && header.pageCount > 1);
    const int systems = page->systemCount;
    // At most 64 staves fit on a page, shared by its systems. With 3 systems each may have 21
    // rows, so 20 rows still allow one more and 21 do not. Testing for systems first prevents a
    // division by zero.
    Enable(menu, IDM_SCORE_ADD_STAFF,
           t.paged && t.idle && systems > 0 && kMaxStaffCount / systems - header.rowCount > 0);
    // At least one row has to remain, so two are required and the whole score is refused.
    Enable(menu, IDM_SCORE_DELETE_STAFF, t.rows && header.rowCount >= 2 && !WholeScoreSelected());
    const uint16_t staff = CurrentView->caretStaff;
    // Only a staff with a single row that is not tablature can be split; the index is tested
    // before the array is read.
    const bool splittable = staff < kMaxStaves && CurrentStaves[staff].rows == 1 &&
                            CurrentStaves[staff].kind != kTablatureStaff;
    Enable(menu, IDM_SCORE_SPLIT_THIS_STAFF,
           t.paged && t.idle && t.sel && header.staffCount < kMaxStaffCount && splittable);
    const bool oneRange = t.rows && RangeCount() == 1 && !WholeScoreSelected();
    Enable(menu, IDM_SCORE_TABLATURE_STAFF, oneRange);
    Enable(menu, IDM_SCORE_PERCUSSION_STAFF, oneRange);
    Enable(menu, IDM_SCORE_CONNECT_STAVES, t.sel && !PickMode());
    Enable(menu, IDM_SCORE_CENTER_STAVES, t.paged);
    Enable(menu, IDM_SCORE_CENTER_SYSTEMS, t.paged);
    for (UINT id : {IDM_SCORE_MEASURES_PER_SYSTEM, IDM_SCORE_ONE_LESS_MEASURE_ON_SYSTEM,
                    IDM_SCORE_ONE_MORE_MEASURE_ON_SYSTEM, IDM_SCORE_SYSTEMS_PER_PAGE})
        Enable(menu, id, t.paged && t.idle);
}

void EnableViewMenu(HMENU menu, const MenuTerms& t)
{
    Check(menu, IDM_VIEW_SHOW_CONTROL_POINTS, PreferenceFlags & 0x01);
    Check(menu, IDM_VIEW_USE_HANDWRITTEN_MUSIC_SYMBOLS, CurrentDocument->header.flags & kScoreHandwrittenMusic);
    Enable(menu, IDM_VIEW_CHANGE_SCORE_COLORS, ColorDisplayFlag != 0);
    Enable(menu, IDM_VIEW_GUITAR_FRETS, t.sel);
    // Hiding needs a second visible row in the current system; showing needs a hidden row within
    // the selection.
    Enable(menu, IDM_VIEW_HIDE_STAVES, t.rows && CanHideStaffRow());
    Enable(menu, IDM_VIEW_SHOW_STAVES, t.rows && SelectionHasHiddenRows());
    Enable(menu, IDM_VIEW_REFRESH_SCORE, t.open && t.idle);
    // A flag of 0 gives the label for hiding, any other value the one for showing.
    Relabel(menu, IDM_VIEW_FLOATING_WINDOWS, FloatingWindowsFlag == 0 ? kHideFloatingString : kShowFloatingString);
    Enable(menu, IDM_VIEW_LINEAR_VIEW, true);
    Check(menu, IDM_VIEW_LINEAR_VIEW, CurrentView->linearView != 0);
}

void EnableWindowsMenu(HMENU menu)
{
    // Palette commands and palette windows run in the same order, so a command's distance from the
    // first one also finds its window.
    for (UINT id = IDM_WINDOWS_PALETTE_NOTES; id <= IDM_WINDOWS_PALETTE_COLOR; ++id)
        Check(menu, id, WindowTable[id - IDM_WINDOWS_PALETTE_NOTES + kFirstPaletteWindow].open);
    Enable(menu, IDM_WINDOWS_PALETTE_COLOR, ColorDisplayFlag != 0);
    Check(menu, IDM_WINDOWS_STAFF_SHEET, WindowTable[kStaffSheetWindow].open);
    Check(menu, IDM_WINDOWS_KEYBOARD, WindowTable[kKeyboardWindow].open);
    Check(menu, IDM_WINDOWS_TEMPO, WindowTable[kTempoWindow].open);
    Check(menu, IDM_WINDOWS_TOOLBAR, WindowTable[kToolbarWindow].open);
}

void EnableSetupMenu(HMENU menu)
{
    const bool recording = CurrentPlaybackMode() == 2;
    Enable(menu, IDM_SETUP_MIDI_SETUP, !recording);
    Enable(menu, IDM_SETUP_CLICK_SETUP, !recording);
    Check(menu, IDM_SETUP_AUTO_GUESS_BEAM, PreferenceFlags & 0x20);
    Check(menu, IDM_SETUP_AUTO_SPACE, PreferenceFlags & 0x40);
    Check(menu, IDM_SETUP_FOLLOW_PLAYBACK, PreferenceFlags & 0x10);
    // The library is asked for the real state of the click; the program's own flag serves only
    // when that function is not available.
    Check(menu, IDM_SETUP_CLICK_ON_OFF, MidiFunctions.PLClickIsOn ? MidiFunctions.PLClickIsOn() != 0 : ClickOnFlag != 0);
}

void EnableHelpMenu(HMENU menu)
{
    for (UINT id : {IDM_HELP_TOPICS, IDM_HELP_CURRENT_TOPIC, IDM_HELP_WEXA_HOME_PAGE, IDM_HELP_ABOUT_STAVIO})
        Enable(menu, id, true);
}

// Help contexts of the highlighted commands: ids first..last.
struct IdValue {
    uint16_t first;
    uint16_t last;
    uint16_t value;
};

// clang-format off
const IdValue kCommandContexts[] = {
    {99, 99, 334}, {100, 100, 172}, {101, 101, 177}, {102, 102, 179}, {103, 103, 180}, {104, 104, 181},
    {105, 105, 182}, {106, 106, 183}, {107, 107, 185}, {108, 108, 184}, {110, 110, 187}, {120, 120, 189},
    {121, 121, 190}, {122, 122, 191}, {123, 123, 192}, {124, 124, 193}, {125, 125, 194}, {126, 129, 195},
    {140, 140, 199}, {141, 141, 200}, {142, 142, 201}, {143, 145, 203}, {146, 148, 204}, {149, 149, 205},
    {150, 150, 207}, {151, 151, 209}, {152, 152, 210}, {153, 153, 211}, {155, 155, 214}, {156, 156, 215},
    {157, 157, 216}, {158, 158, 218}, {159, 159, 244}, {160, 160, 219}, {161, 161, 220}, {180, 180, 223},
    {181, 181, 224}, {182, 182, 225}, {183, 183, 226}, {184, 184, 228}, {185, 185, 229}, {186, 186, 230},
    {187, 187, 231}, {188, 188, 232}, {189, 189, 233}, {190, 190, 234}, {191, 191, 235}, {192, 192, 236},
    {200, 200, 238}, {201, 201, 239}, {202, 202, 240}, {203, 203, 241}, {204, 204, 242}, {205, 205, 243},
    {206, 206, 244}, {207, 207, 50}, {208, 208, 246}, {209, 209, 247}, {210, 210, 248}, {211, 211, 249},
    {212, 212, 250}, {220, 220, 252}, {221, 221, 255}, {222, 222, 256}, {223, 223, 257}, {224, 224, 258},
    {225, 225, 253}, {226, 226, 259}, {240, 240, 39}, {241, 241, 48}, {242, 242, 78}, {243, 243, 89},
    {244, 244, 100}, {245, 245, 115}, {246, 246, 120}, {247, 247, 145}, {248, 248, 146}, {249, 249, 152},
    {250, 250, 153}, {251, 251, 262}, {252, 252, 263}, {253, 253, 264}, {254, 254, 265}, {300, 300, 293},
    {301, 301, 294}, {302, 302, 295}, {303, 303, 296}, {304, 304, 297}, {305, 305, 298}, {306, 306, 299},
    {307, 307, 300}, {308, 308, 301}, {309, 309, 302}, {310, 310, 302}, {311, 311, 303}, {402, 409, 202},
    {2621, 2621, 331}, {2623, 2624, 332}, {2625, 2625, 212},
};

// The status-bar descriptions (string numbers) of the commands.
const IdValue kCommandDescriptions[] = {
    {100, 100, 20000}, {40013, 40013, 20200}, {101, 101, 20001}, {102, 102, 20002}, {103, 103, 20003},
    {104, 104, 20004}, {105, 105, 20005}, {40048, 40048, 20201}, {40049, 40049, 20202}, {40050, 40050, 20203},
    {40051, 40051, 20204}, {311, 311, 20085}, {106, 106, 20006}, {40052, 40052, 20205}, {108, 108, 20010},
    {107, 107, 20009}, {110, 110, 20012},
    {120, 120, 20013}, {121, 121, 20014}, {122, 122, 20015}, {123, 123, 20016}, {124, 124, 20017},
    {125, 125, 20018}, {126, 126, 20019}, {127, 127, 20020}, {128, 128, 20021}, {129, 129, 20022},
    {2620, 2620, 20206},
    {140, 140, 20207}, {141, 141, 20208}, {142, 142, 20209}, {402, 409, 20210}, {143, 143, 20211},
    {40059, 40059, 20212}, {145, 145, 20213}, {144, 144, 20214}, {146, 146, 20215}, {147, 147, 20216},
    {148, 148, 20217}, {2623, 2623, 20222}, {2624, 2624, 20223}, {40060, 40060, 20224}, {149, 149, 20023},
    {150, 150, 20024}, {151, 151, 20218}, {152, 152, 20219}, {153, 153, 20220}, {2625, 2625, 20221},
    {154, 154, 20025}, {155, 155, 20026}, {156, 156, 20027}, {157, 157, 20028}, {158, 158, 20030},
    {159, 159, 20029}, {160, 160, 20031}, {161, 161, 20032}, {40061, 40061, 20225}, {40062, 40062, 20226},
    {40063, 40063, 20227}, {40064, 40064, 20228},
    {180, 180, 20033}, {181, 181, 20034}, {182, 182, 20035}, {183, 183, 20036}, {184, 184, 20037},
    {185, 185, 20038}, {186, 186, 20039}, {187, 187, 20040}, {188, 188, 20041}, {189, 189, 20042},
    {190, 190, 20043}, {191, 191, 20044}, {192, 192, 20045},
    {201, 201, 20047}, {202, 202, 20048}, {203, 203, 20049}, {204, 204, 20050}, {205, 205, 20051},
    {206, 206, 20052}, {207, 207, 20053}, {208, 208, 20054}, {209, 209, 20055}, {210, 210, 20056},
    {212, 212, 20058}, {211, 211, 20057}, {40066, 40066, 20229}, {40067, 40067, 20230}, {200, 200, 20046},
    {40069, 40069, 20231}, {40068, 40068, 20232},
    {220, 220, 20059}, {312, 312, 20233}, {310, 310, 20234}, {303, 303, 20078}, {225, 225, 20060},
    {221, 221, 20061}, {222, 222, 20062}, {223, 223, 20063}, {224, 224, 20064}, {226, 226, 20065},
    {240, 250, 20235}, {40046, 40046, 20236}, {40047, 40047, 20237}, {254, 254, 20070}, {251, 251, 20067},
    {252, 252, 20068}, {253, 253, 20069}, {255, 255, 20071}, {256, 256, 20072}, {258, 258, 20074},
    {306, 306, 20081}, {307, 307, 20082}, {308, 308, 20083}, {309, 309, 20084}, {301, 301, 20076},
    {302, 302, 20077}, {304, 304, 20080}, {300, 300, 20075}, {305, 305, 20079},
    {330, 330, 20087}, {332, 332, 20088}, {99, 99, 20007}, {334, 334, 20090},
};
// clang-format on

uint16_t FindValue(const IdValue* table, size_t count, uint16_t id)
{
    // The first matching entry wins and the tables need no order. The result 0 means not found, so
    // no entry may use 0 as its value.
    for (size_t i = 0; i < count; ++i)
        if (id >= table[i].first && id <= table[i].last)
            return table[i].value;
    return 0;
}

// The help context of a highlighted submenu, 0 when it has none.
uint16_t SubmenuContext(HMENU submenu)
{
    // Windows reports a submenu by its handle, so it is recognised by comparing it with the
    // handles at the known positions.
    HMENU menu = FrameMenu();
    if (!menu || !submenu)
        return 0;
    const int shift = MaximisedShift();
    const bool textTool = CurrentView && CurrentView->tool == '0';
    const struct {
        int position;
        uint16_t context;
    } tops[] = {{kFileMenu, 171}, {kEditMenu, 188}, {kNotesMenu, uint16_t(textTool ? 221 : 197)},
                {kMeasuresMenu, 222}, {kScoreMenu, 237}, {kViewMenu, 251}, {kWindowsMenu, 260}, {kSetupMenu, 292}};
    for (const auto& top : tops)
        if (GetSubMenu(menu, top.position + shift) == submenu)
            return top.context;
    // With the text tool the Notes position holds the Text menu, so the Notes submenus are not
    // looked for there.
    if (!textTool) {
        HMENU notes = GetSubMenu(menu, kNotesMenu + shift);
        const struct {
            int position;
            uint16_t context;
        } inNotes[] = {{kAttributesPosition, 198}, {kVoicePosition, 202}, {kAccidentalsPosition, 203},
                       {kStemsPosition, 204}, {kBeamsPosition, 208}};
        for (const auto& item : inNotes)
            if (notes && GetSubMenu(notes, item.position) == submenu)
                return item.context;
    }
    HMENU windows = GetSubMenu(menu, kWindowsMenu + shift);
    if (windows && GetSubMenu(windows, kPalettePosition) == submenu)
        return 261;
    return 0;
}

void SetStatusText(const wchar_t* text)
{
    HWND status = WindowTable[kStatusBarWindow].window;
    if (!status)
        return;
    // The text goes to the single part used in simple mode, number 255, so the bar is put into
    // that mode first.
    SendMessageW(status, SB_SIMPLE, TRUE, 0);
    SendMessageW(status, SB_SETTEXTW, 255 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(text));
}

// The Text menu's state: the last mode given and the two submenus with their
// titles, taken once.
int g_textMode = 0;
// These handles stay usable after a swap because RemoveMenu detaches a submenu without destroying
// it.
HMENU g_notesSubmenu = nullptr;
wchar_t g_notesTitle[33] = L"";
HMENU g_textSubmenu = nullptr;
wchar_t g_textTitle[33] = L"";

} // namespace

void EnableScoreMenus(int enable)
{
    HMENU menu = FrameMenu();
    if (!menu)
        return;
    int shift = MaximisedShift();
    // File is left alone, while Setup and Help are enabled below whatever the argument says.
    for (int position = kEditMenu; position <= kWindowsMenu; ++position)
        EnableMenuItem(menu, position + shift, MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, kSetupMenu + shift, MF_BYPOSITION | MF_ENABLED);
    EnableMenuItem(menu, kHelpMenu + shift, MF_BYPOSITION | MF_ENABLED);
    // Changes to the top level are not redrawn by Windows on their own.
    DrawMenuBar(WindowTable[kFrameWindow].window);
}

void UpdateUndoMenuItem()
{
    HMENU menu = FrameMenu();
    if (!menu)
        return;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Without a stored step the item shows the verb with an empty name and is grey.
    bool active = CurrentUndo && CurrentUndo->holdsUndo;

    wchar_t verb[32] = L"";
    wchar_t name[64] = L"";
    wchar_t format[64] = L"";
    // After an undo the stored step leads forward again, so the same item offers Redo.
    LoadStringW(instance, active && CurrentUndo->redoState ? kRedoVerbString : kUndoVerbString, verb, 32);
    if (active)
        LoadStringW(instance, kUndoLabelBase + CurrentUndo->savedSelection.undoOperation, name, 64);
    // Without the format string the item keeps its old text.
    if (!LoadStringW(instance, kUndoFormatString, format, 64))
        return;

    // wsprintfW writes at most 1024 characters.
    wchar_t text[1024];
    // The format puts the verb before the operation's name; the tab in it sets the shortcut apart
    // in its own column.
    wsprintfW(text, format, verb, name);
    ModifyMenuW(menu, kUndoCommand, MF_BYCOMMAND | MF_STRING | (active ? MF_ENABLED : MF_GRAYED),
                kUndoCommand, text);
}

void SetMenuCheck(UINT id, int checked)
{
    if (HMENU menu = FrameMenu())
        CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void EnableCommand(UINT id, int enabled)
{
    if (HMENU menu = FrameMenu())
        EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void EnableMenus(int position)
{
    HMENU menu = FrameMenu();
    if (!menu)
        return;
    const int shift = MaximisedShift();
    // The caller passes the position in the menu bar as it stands. With a maximised score window,
    // position 3 is Notes (2) and position 0 is the system menu, which gives -1 and is left alone.
    const int top = position - shift;
    if (top < kFileMenu || top > kHelpMenu)
        return;
    // Computed anew at each call, so the menu reflects the state of this moment.
    const MenuTerms terms = ComputeTerms();
    // Without a score only File and Setup follow the program's state.
    if (!terms.open && top != kFileMenu && top != kSetupMenu)
        return;
    // Uses the unshifted position, because the menu bar itself contains the extra system menu.
    HMENU submenu = GetSubMenu(menu, position);
    if (!submenu)
        return;
    switch (top) {
    case kFileMenu:
        EnableFileMenu(submenu, terms);
        break;
    case kEditMenu:
        EnableEditMenu(submenu, terms);
        break;
    case kNotesMenu:
        EnableNotesMenu(submenu, terms);
        break;
    case kMeasuresMenu:
        EnableMeasuresMenu(submenu, terms);
        break;
    case kScoreMenu:
        EnableScoreMenu(submenu, terms);
        break;
    case kViewMenu:
        EnableViewMenu(submenu, terms);
        break;
    case kWindowsMenu:
        EnableWindowsMenu(submenu);
        break;
    case kSetupMenu:
        EnableSetupMenu(submenu);
        break;
    case kHelpMenu:
        EnableHelpMenu(submenu);
        break;
    default:
        break;
    }
}

void SetTextMenuMode(int textMode)
{
    // Repeated calls with the same mode must not swap again; the comparison is exact, so callers
    // should keep to one value for text mode.
    if (textMode == g_textMode)
        return;
    HMENU menu = FrameMenu();
    if (!menu)
        return;
    if (!TextMenu)
        TextMenu = LoadMenuW(ProgramInstance, MENU_TEXT);
    const int position = kNotesMenu + MaximisedShift();
    // Must be taken before the first swap, while the Notes menu is still in its place; later the
    // position may hold the Text menu.
    if (!g_notesSubmenu) {
        g_notesSubmenu = GetSubMenu(menu, position);
        GetMenuStringW(menu, position, g_notesTitle, 33, MF_BYPOSITION);
    }
    if (!g_textSubmenu && TextMenu) {
        g_textSubmenu = GetSubMenu(TextMenu, 0);
        GetMenuStringW(TextMenu, 0, g_textTitle, 33, MF_BYPOSITION);
    }
    HMENU submenu = textMode ? g_textSubmenu : g_notesSubmenu;
    // If the wanted menu is not available the old one stays, and since the mode is not yet stored
    // a later call tries again.
    if (!submenu)
        return;
    g_textMode = textMode;
    // RemoveMenu is needed here: DeleteMenu would destroy the submenu that has to come back later.
    RemoveMenu(menu, position, MF_BYPOSITION);
    InsertMenuW(menu, position, MF_BYPOSITION | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu),
                textMode ? g_textTitle : g_notesTitle);
    // Enables the inserted menu together with the others and redraws the menu bar.
    EnableScoreMenus(1);
}

void SetMenuHelpContext(WPARAM wParam, HMENU menu)
{
    const UINT flags = HIWORD(wParam);
    // 0xFFFF is sent when the menu closes. The context of the last highlighted item is kept then,
    // and also for grey items and separators.
    if (flags == 0xFFFF || (flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_SYSMENU)))
        return;
    const uint16_t item = LOWORD(wParam);
    uint16_t context = 0;
    // For a submenu the low word is a position, for a command it is an id, so the two need
    // different lookups.
    if (flags & MF_POPUP) {
        context = SubmenuContext(menu ? GetSubMenu(menu, item) : nullptr);
    } else if (item == IDM_NOTES_CHANGE_PITCH_TRANSPOSE) {
        // The context follows the label that EnableNotesMenu gives this item.
        context = ChangeDrumApplies() ? 71 : 213;
    } else {
        context = FindValue(kCommandContexts, sizeof kCommandContexts / sizeof kCommandContexts[0], item);
    }
    // An item without an entry leaves the previous context in force.
    if (context)
        HelpContext = context;
}

void ShowMenuHelp(WPARAM wParam, HMENU menu)
{
    const UINT flags = HIWORD(wParam);
    // Grey items are not excluded here, so their description still appears although their help
    // context is not taken.
    if (flags == 0xFFFF || (flags & (MF_SEPARATOR | MF_SYSMENU)))
        return;
    if (flags & MF_POPUP) {
        // A submenu has no description: it sets its help context and empties the status line.
        SetMenuHelpContext(wParam, menu);
        SetStatusText(L"");
        return;
    }
    const uint16_t string =
        FindValue(kCommandDescriptions, sizeof kCommandDescriptions / sizeof kCommandDescriptions[0], LOWORD(wParam));
    // Stays empty when the command has no description, which clears the line of the previous item.
    wchar_t text[128] = L"";
    if (string)
        LoadStringW(ProgramInstance, string, text, 128);
    SetStatusText(text);
}

int CanHideStaffRow()
{
    if (!CurrentView || !CurrentDocument)
        return 0;
    const SystemNode* system = GetSystemNode(static_cast<int16_t>(CurrentView->currentSystemIndex));
    if (!system || !system->entries)
        return 0;
    int shown = 0;
    for (int i = 0; i < SystemEntryCount(system); ++i)
        shown += (system->entries[i].flags & kRowShown) != 0;
    // Two visible rows are needed so that hiding one never leaves the system empty.
    return shown >= 2;
}

int SelectionHasGaps()
{
    if (!CurrentSelection || !CurrentDocument)
        return 0;
    if (CurrentSelection->wholeScore)
        return 0;
    // Picked notes always count as having gaps.
    if (PickMode())
        return 1;
    // The first and last measure are read below, so they have to be brought up to date before the
    // loop.
    RecomputeSelectionBounds();
    const int first = CurrentSelection->firstMeasure;
    const int last = CurrentSelection->lastMeasure < kMaxMeasureCount ? CurrentSelection->lastMeasure
                                                                       : kMaxMeasureCount;
    // Ranges over measures 1 to 3 and 5 to 6 give bounds 1 to 6. Measure 4 lies in none of them,
    // so the answer is 1. Overlapping ranges and their order do not matter.
    for (int measure = first; measure <= last; ++measure) {
        bool covered = false;
        for (int i = 0; i < RangeCount() && !covered; ++i) {
            const SelectionRange& range = CurrentSelection->ranges[i];
            covered = measure >= range.firstMeasure && measure <= range.lastMeasure;
        }
        if (!covered)
            return 1;
    }
    return 0;
}

namespace {

// A missing system or one without entries counts as having no hidden row.
bool SystemHasHiddenRow(const SystemNode* system)
{
    if (!system || !system->entries)
        return false;
    for (int i = 0; i < SystemEntryCount(system); ++i)
        if (!(system->entries[i].flags & kRowShown))
            return true;
    return false;
}

} // namespace

int SelectionHasHiddenRows()
{
    if (!CurrentSelection || !CurrentDocument)
        return 0;
    const int systems = CurrentDocument->header.systemCount;
    if (CurrentSelection->wholeScore) {
        for (int s = 0; s < systems; ++s)
            if (SystemHasHiddenRow(GetSystemNode(static_cast<int16_t>(s))))
                return 1;
        return 0;
    }
    for (int i = 0; i < RangeCount(); ++i) {
        const SelectionRange& range = CurrentSelection->ranges[i];
        // With neither bit set, last stays -1 and the loop below does not run for this range.
        int first = range.system, last = -1;
        // Bit 0x02 reaches from the range's system to the end of the score: in a score of 5
        // systems, a range in system 2 checks 2, 3 and 4. Bit 0x01 checks its own system only.
        if (range.rangeByte1 & 0x02)
            last = systems - 1;
        else if (range.rangeByte1 & 0x01)
            last = first;
        for (int s = first; s <= last; ++s)
            if (SystemHasHiddenRow(GetSystemNode(static_cast<int16_t>(s))))
                return 1;
    }
    return 0;
}

// The whole score always qualifies and picked notes never do; otherwise one range with either of
// the two low bits is enough.
int SelectionSpansSystems()
{
    if (!CurrentSelection)
        return 0;
    if (CurrentSelection->wholeScore)
        return 1;
    if (PickMode())
        return 0;
    for (int i = 0; i < RangeCount(); ++i)
        if (CurrentSelection->ranges[i].rangeByte1 & 0x03)
            return 1;
    return 0;
}

int ClipboardHasText()
{
    // Opening fails while another program holds the clipboard. The answer is then 0, so Paste may
    // be grey for that moment.
    if (!OpenClipboard(WindowTable[kFrameWindow].window))
        return 0;
    const int has = IsClipboardFormatAvailable(CF_DSPTEXT) || IsClipboardFormatAvailable(CF_UNICODETEXT);
    // The clipboard must be closed again before returning, or other programs could not open it.
    CloseClipboard();
    return has;
}

// The score window's header bar: the Voice button, the three tools, the
// transport, the silence button, the thru box, the zoom box and its arrow,
// the measure box and, in page view, the page strip; the Voices and Zoom
// popups; the page strip's scrolling while an arrow is held.

#include "render/Render.h"

#include <cstdio>
#include <cwchar>
#include <string>

#include "dialogs/Dialogs.h"
#include "editing/Editing.h"
#include "frame/Frame.h"
#include "midi/MidiServices.h"
#include "model/LabelTexts.h"
#include "model/ScoreModel.h"
#include "render/ScoreWindowParts.h"

using namespace score_window;

// Paints a bar of buttons and boxes along the top of a score window and turns mouse clicks on it
// into commands. One table gives the items' rectangles, drawing positions, pictures and help
// topics; painting and hit testing walk it by index, so its row order has to match the item
// constants. The right arrow and the page buttons are placed at run time from the number of
// buttons the current view shows. A click first ends text or lyric entry and disarms a pending
// zoom, then runs the item's action. Actions change shared view, thru or playback state, and later
// painting reads that state back.
HeaderItem HeaderItems[kHeaderItemCount] = {
    {{0, 0, 55, 22}, 27, 16, kVoiceString, 19, 0},
    {{55, 0, 80, 22}, 56, 0, 0, 20, 0},
    {{80, 0, 105, 22}, 81, 0, 1, 21, 0},
    {{105, 0, 130, 22}, 106, 0, 2, 22, 0},
    {{142, 0, 167, 22}, 143, 0, kRecordBitmap, 23, 0},
    {{167, 0, 192, 22}, 168, 0, kPlayBitmap, 24, 0},
    {{192, 0, 217, 22}, 193, 0, kStopBitmap, 25, 0},
    {{217, 0, 242, 22}, 218, 0, kSilenceBitmap, 28, 0},
    {{242, 0, 297, 22}, 269, 16, kThruAString, 26, 0},
    {{309, 0, 348, 22}, 310, 0, kZoomBoxBitmap, 29, 0},
    {{348, 0, 364, 22}, 349, 0, kZoomArrowBitmap, 30, 0},
    {{376, 0, 431, 22}, 403, 16, kMeasureString, 27, 0},
    {{443, 0, 468, 22}, 450, 5, 6, 36, 0},
    {{468, 0, 493, 22}, 474, 5, 8, 36, 0},
    {{468, 0, 493, 22}, 472, 3, 10, 36, 0},
};

namespace {

constexpr COLORREF kBarColor = RGB(148, 189, 239);
constexpr COLORREF kBarLineColor = RGB(175, 175, 175);
// Each page button is 24 pixels right of the one before.
constexpr int kPageButtonStep = 24;

// Null means that popups go through TrackPopupMenu; SetPopupMenuProc installs a replacement.
PopupMenuProc ActivePopupMenuProc = nullptr;

// True when the rectangles share at least one pixel. Right and bottom edges are exclusive, so
// rectangles that merely touch do not meet; ScrollPageStrip depends on that to leave the held
// arrow alone.
bool Meets(const RECT& a, const RECT& b)
{
    RECT both;
    return IntersectRect(&both, &a, &b) != 0;
}

// Bitmaps copied with a white background and black text (the colours a
// monochrome picture takes).
void CopyPicture(HDC dc, uint16_t id, int x, int y)
{
    // The old colours are kept and put back so that text drawn later on the same context is not
    // affected by the picture.
    const COLORREF background = SetBkColor(dc, RGB(255, 255, 255));
    const COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
    DrawBitmapResource(dc, id, x, y, SRCCOPY);
    SetBkColor(dc, background);
    SetTextColor(dc, text);
}

// The buffer starts empty, so a string that cannot be loaded yields empty text; a longer string is
// cut at 63 characters plus the terminator.
std::wstring LoadText(UINT id)
{
    wchar_t text[64] = L"";
    LoadStringW(GetModuleHandleW(nullptr), id, text, 64);
    return text;
}

// A text centred on an item's position (baseline at its y) over its face.
void DrawTextItem(HDC dc, const HeaderItem& item, uint16_t face, const std::wstring& text)
{
    // The face's corner is found back from the text position: the measure box has x 403 and y 16,
    // so its face goes to 376, 0, the corner of its rectangle.
    CopyPicture(dc, face, item.x - 27, item.y - 16);
    const UINT align = SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, item.x, item.y, text.c_str(), static_cast<int>(text.size()));
    SetTextAlign(dc, align);
}

// 0 stands for no single channel and is shown as a dash; 1 to 16 are channel numbers as the user
// sees them.
int CurrentThruChannel()
{
    return ThruChannelChoice;
}

// The object tool's button is also pressed for the text, lyric and chord tools.
bool UsesObjectButton(uint8_t tool)
{
    return tool == '0' || tool == '1' || tool == '2';
}

void DrawZoomBox(HDC dc)
{
    const RECT& rect = HeaderItems[kZoomBoxItem].rect;
    // An armed zoom keeps the box pressed, with the picture one pixel further right and down than
    // in the raised state.
    if (ArmedZoom != kZoomNone) {
        Draw3DFrame(&rect, dc, 0);
        DrawBitmapResource(dc, kZoomBoxPressedBitmap, 311, 1, SRCCOPY);
    } else {
        Draw3DFrame(&rect, dc, 1);
        DrawBitmapResource(dc, kZoomBoxBitmap, 310, 0, SRCCOPY);
    }
}

// The right arrow moves right by one button for each page button shown.
RECT RightArrowRect()
{
    RECT rect = HeaderItems[kRightArrowItem].rect;
    // With three page buttons shown the shift is 72, so the arrow covers x 540 to 564.
    // DrawHeaderArrow uses the same sum for its picture, and the two must stay in step or clicks
    // miss the drawn arrow.
    const int shift = CurrentView ? kPageButtonStep * CurrentView->pageButtonsShown : 0;
    OffsetRect(&rect, shift, 0);
    return rect;
}

// Rectangles are 25 pixels wide but 24 apart, so neighbours share one column: x 492 lies in button
// 0 and in button 1. The click search takes the first match, the left one.
RECT PageButtonRect(int k)
{
    RECT rect = HeaderItems[kFirstPageButtonItem].rect;
    OffsetRect(&rect, kPageButtonStep * k, 0);
    return rect;
}

// Draws one item in the state the current view and the MIDI library report. CurrentView must be
// set, as it is dereferenced without a test; PaintScoreHeader and ScoreHeaderClick check it first.
void DrawItem(HDC dc, int index)
{
    const ViewState& view = *CurrentView;
    HeaderItem& item = HeaderItems[index];
    switch (index) {
    case kVoiceItem: {
        std::wstring text = LoadText(kVoiceString);
        // The low three bits give a voice from 0 to 7, shown as 1 to 8. Outside single voice mode
        // a dash stands for all voices.
        text += view.singleVoiceMode ? std::to_wstring((view.currentVoice & 7) + 1) : L"-";
        DrawTextItem(dc, item, kTextFaceBitmap, text);
        break;
    }
    case 1:
    case 2:
    case 3: {
        // The tool field holds either a button index from 1 to 3 or one of the characters '0' to
        // '2'; the latter light button 3 through UsesObjectButton.
        const bool active = view.tool == index || (index == 3 && UsesObjectButton(view.tool));
        item.state = active ? 1 : 0;
        if (active)
            CopyPicture(dc, static_cast<uint16_t>(kPressedToolBitmap + (item.image % 19)), item.x + 1, item.y);
        else
            CopyPicture(dc, static_cast<uint16_t>(kToolBitmap + item.image), item.x, item.y);
        break;
    }
    case kRecordItem:
    case kPlayItem:
        // pressedTransport holds an item index, so at most one of the two transport buttons is
        // drawn pressed.
        if (view.pressedTransport == index)
            CopyPicture(dc, static_cast<uint16_t>(item.image + kPressedImageOffset), item.x + 1, item.y + 1);
        else
            CopyPicture(dc, static_cast<uint16_t>(item.image), item.x, item.y);
        break;
    case kStopItem:
        CopyPicture(dc, static_cast<uint16_t>(item.image), item.x, item.y);
        break;
    case kSilenceItem:
        DrawSilenceButton(1, dc);
        break;
    case kThruItem: {
        // Zeroed settings serve as the default: if the library function is not available, bit 0 of
        // Output is clear and the A text is chosen.
        ThruSettings settings = {};
        if (MidiFunctions.PLGetThruSettings)
            MidiFunctions.PLGetThruSettings(&settings);
        std::wstring text = LoadText((settings.Output & 1) ? kThruBString : kThruAString);
        const int channel = CurrentThruChannel();
        text += channel ? std::to_wstring(channel) : L"-";
        const bool on = MidiFunctions.PLThruIsOn && MidiFunctions.PLThruIsOn();
        DrawTextItem(dc, item, on ? kTextFaceOnBitmap : kTextFaceBitmap, text);
        break;
    }
    case kZoomBoxItem:
        DrawZoomBox(dc);
        break;
    case kZoomArrowItem:
        DrawZoomArrow(1, dc);
        break;
    case kMeasureItem: {
        std::wstring text = LoadText(kMeasureString);
        // A result of 0 means there is no number to show, and the box gets a dash.
        const int number = DisplayMeasureNumber(static_cast<int16_t>(view.caretMeasure));
        text += number ? std::to_wstring(number) : L"-";
        DrawTextItem(dc, item, kTextFaceBitmap, text);
        break;
    }
    case kLeftArrowItem:
        DrawHeaderArrow(1, 1, dc);
        break;
    case kRightArrowItem:
        DrawHeaderArrow(0, 1, dc);
        break;
    default:
        break;
    }
}

// Draws the visible window of the page list: button k stands for page firstPageButton + k. With
// firstPageButton 4, button 2 is page index 6, labelled 7, with its picture at x 516 and its text
// centred on 529.
void DrawPageButtons(HDC dc, const RECT& update)
{
    const ViewState& view = *CurrentView;
    const int pages = CurrentDocument->header.pageCount;
    for (int k = 0; k < view.pageButtonsShown; ++k) {
        const int page = view.firstPageButton + k;
        // Fewer pages than buttons leave the remaining places empty; page numbers rise with k, so
        // nothing after the last page needs a look.
        if (page < 0 || page >= pages)
            break;
        if (!Meets(update, PageButtonRect(k)))
            continue;
        CopyPicture(dc, page == view.currentPage ? kCurrentPageBitmap : kPageBitmap, 468 + kPageButtonStep * k, 0);
        const std::wstring number = std::to_wstring(page + 1);
        // Longer numbers get a smaller font so that they fit the fixed button: 11 for one digit,
        // 10 for two, 8 for three or more.
        const int16_t size = number.size() == 1 ? 11 : (number.size() == 2 ? 10 : 8);
        HFONT old = SelectScoreFont(RequiredFaceIndexes[kFaceTahoma], dc, size, 0);
        const UINT align = SetTextAlign(dc, TA_CENTER | TA_BASELINE);
        TextOutW(dc, 481 + kPageButtonStep * k, 18, number.c_str(), static_cast<int>(number.size()));
        SetTextAlign(dc, align);
        // The previous font goes back before the next button selects its own, so the context ends
        // with the font it came with.
        SelectObject(dc, old);
    }
}

// In linear view there is no page strip: its left arrow is not hit either.
int HitItem(POINT point, bool linear)
{
    for (int i = 0; i <= (linear ? kMeasureItem : kLeftArrowItem); ++i)
        if (PtInRect(&HeaderItems[i].rect, point))
            return i;
    return -1;
}

void VoiceButtonClick(HWND window, HDC dc)
{
    ViewState& view = *CurrentView;
    DrawItem(dc, kVoiceItem);
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kVoicesMenu));
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (popup) {
        // Command 401 stands for all voices and 402 to 409 for the single voices, so voice index 2
        // ticks item 404. DigitKey sends the same numbers from the keyboard.
        const UINT checked = view.singleVoiceMode ? 402 + (view.currentVoice & 7) : 401;
        CheckMenuItem(popup, checked, MF_BYCOMMAND | MF_CHECKED);
        POINT corner = {HeaderItems[kVoiceItem].rect.left, HeaderItems[kVoiceItem].rect.bottom};
        // Popup menus are placed in screen coordinates, while the table holds window coordinates.
        ClientToScreen(window, &corner);
        ShowScorePopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, corner.x, corner.y, window);
    }
    if (menu)
        DestroyMenu(menu);
    RECT button = HeaderItems[kVoiceItem].rect;
    button.right += 1;
    InvalidateRect(window, &button, TRUE);
    if (!CurrentView)
        return;
    // The caret's time is looked up per voice, so it has to be worked out again after a voice
    // choice.
    view.caretTime = GetTimeX(static_cast<uint8_t>(view.caretStaff), static_cast<int16_t>(view.caretPosition),
                              static_cast<uint8_t>(view.currentVoice), static_cast<int16_t>(view.caretMeasure), 0);
    if (view.tool == '1') {
        if (HWND pane = CurrentPane()) {
            SendMessageW(pane, kMsgEntryLineMarker, 0, 0);
            SendMessageW(pane, kMsgEntryLineMarker, 1, 0);
        }
    }
    SyncColorPanel();
}

// Stop acts only while the current document is the one playing or recording. From rest, Record and
// Play start their own mode. While a mode runs, its own button calls the toggle again and the
// other one is ignored: clicking Play during recording does nothing.
void TransportClick(int item)
{
    const int mode = CurrentPlaybackMode();
    if (item == kStopItem) {
        if (mode != 0 && PlaybackDocumentSlot == static_cast<int16_t>(CurrentDocumentIndex))
            TogglePlayback(0);
        return;
    }
    if (mode == 0)
        TogglePlayback(item == kRecordItem ? 1 : 0);
    else if ((mode == kRecording && item == kRecordItem) || (mode == kPlaying && item == kPlayItem))
        TogglePlayback(0);
}

void ThruClick(HWND window)
{
    // The switch flips on a click even when DoubleClickFlag is set. Confirming the dialog
    // afterwards turns thru on explicitly, so the result does not depend on which way the flip
    // went.
    if (MidiFunctions.PLTurnOnThru && MidiFunctions.PLThruIsOn)
        MidiFunctions.PLTurnOnThru(MidiFunctions.PLThruIsOn() ? 0 : 1);
    // When thru follows the staff, StepCaretStaffRow sets its channel and port from the staff
    // record, so the dialog is not offered.
    if (DoubleClickFlag && !ThruFollowsStaff && RunThruSettingsDialog() == 1 && MidiFunctions.PLTurnOnThru)
        MidiFunctions.PLTurnOnThru(1);
    InvalidateRect(window, &HeaderItems[kThruItem].rect, FALSE);
}

// A single click goes to page firstPageButton + k; a double click selects rows instead and does
// not look at k.
void PageButtonClick(HWND window, int k)
{
    ViewState& view = *CurrentView;
    if (DoubleClickFlag) {
        ResetSelection(1);
        HWND pane = CurrentPane();
        if (pane)
            HideCaret(pane);
        if (HDC paneDc = PaneContext(pane)) {
            SelectPageRows(paneDc);
            ReleasePaneContext(pane, paneDc);
        }
        if (pane)
            ShowCaret(pane);
        return;
    }
    const int page = view.firstPageButton + k;
    if (page < 0 || page >= CurrentDocument->header.pageCount || page == view.currentPage)
        return;
    GoToPage(static_cast<int16_t>(page));
    // Shift keeps the scroll position, so the same spot of two pages can be compared; otherwise
    // the new page starts at its top left and both scroll bars follow.
    const bool shift = ShiftWord != 0 || GetKeyState(VK_SHIFT) < 0;
    if (!shift) {
        view.scrollX = 0;
        view.scrollY = 0;
        SetScrollPos(window, SB_HORZ, 0, TRUE);
        SetScrollPos(window, SB_VERT, 0, TRUE);
    }
    InvalidateScore();
    // The whole strip is repainted because the mark of the current page moves from one button to
    // another.
    RECT strip = {468, 0, view.displayRect[2], 22};
    InvalidateRect(window, &strip, TRUE);
}

} // namespace

BOOL ShowScorePopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    if (ActivePopupMenuProc)
        return ActivePopupMenuProc(menu, flags, x, y, owner);
    return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}

// The previous procedure is returned so that a caller can put it back; passing null restores
// TrackPopupMenu.
PopupMenuProc SetPopupMenuProc(PopupMenuProc proc)
{
    PopupMenuProc previous = ActivePopupMenuProc;
    ActivePopupMenuProc = proc;
    return previous;
}

// Replaces the raised pictures of the three tools with numbers 19 to 21. DrawItem takes the
// pressed picture from image % 19, so 20 still gives pressed picture 1 and the pressed set stays
// the same. It changes the shared table, hence every score window.
void UseLowColourToolImages()
{
    for (int i = 0; i < 3; ++i)
        HeaderItems[1 + i].image = static_cast<uint32_t>(19 + i);
    HeaderItems[3].x = 117;
    HeaderItems[3].y = 4;
}

void PaintScoreHeader(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    // A context from BeginPaint may carry the default font, so the header's font is selected
    // before the items draw their text.
    if (UiFont)
        SelectObject(dc, UiFont);
    RECT client;
    GetClientRect(window, &client);
    RECT bar = {0, 0, client.right, kHeaderBarHeight};
    RECT update;
    // Painting is limited to the part of the bar inside the update region, so a change to one box
    // does not redraw the others.
    if (IntersectRect(&update, &bar, &paint.rcPaint)) {
        HBRUSH brush = CreateSolidBrush(kBarColor);
        FillRect(dc, &update, brush);
        DeleteObject(brush);
        HPEN pen = CreatePen(PS_SOLID, 1, kBarLineColor);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, update.left, 0, nullptr);
        LineTo(dc, update.right, 0);
        MoveToEx(dc, update.left, 23, nullptr);
        LineTo(dc, update.right, 23);
        // A pen cannot be deleted properly while it is selected, so the old one goes back first.
        SelectObject(dc, old);
        DeleteObject(pen);
        if (CurrentView && CurrentDocument) {
            // Linear view ends at the measure box. Page view goes on to the arrows, whose right
            // one is tested at its shifted place, and then paints the page buttons on their own.
            const int last = CurrentView->linearView ? kMeasureItem : kRightArrowItem;
            for (int i = 0; i <= last; ++i) {
                const RECT rect = i == kRightArrowItem ? RightArrowRect() : HeaderItems[i].rect;
                if (Meets(update, rect))
                    DrawItem(dc, i);
            }
            if (!CurrentView->linearView)
                DrawPageButtons(dc, update);
        }
    }
    if (ShowsRulers())
        PaintRulers(window, dc, paint.rcPaint);
    // Stock objects replace the selected font before the context is given back, so no shared
    // object stays selected in it.
    SelectStockObjects(dc);
    EndPaint(window, &paint);
}

// Finds the item under the point, sets its help topic and runs its action. A click that hits
// nothing returns before any text entry is ended or zoom disarmed.
void ScoreHeaderClick(int x, int y)
{
    HWND window = ActiveScoreWindow;
    if (!window || !CurrentView || !CurrentDocument)
        return;
    ViewState& view = *CurrentView;
    const uint32_t previousTopic = HelpContext;
    const POINT point = {x, y};
    int hit = HitItem(point, view.linearView != 0);
    if (hit >= 0)
        HelpContext = HeaderItems[hit].helpTopic;
    int pageButton = -1;
    if (hit < 0) {
        if (!view.linearView) {
            // The arrow is tested before the buttons because it shares one column with the last of
            // them: with three buttons, x 540 belongs to both and counts as the arrow.
            const RECT right = RightArrowRect();
            if (PtInRect(&right, point)) {
                hit = kRightArrowItem;
            } else {
                for (int k = 0; k < view.pageButtonsShown; ++k) {
                    const RECT button = PageButtonRect(k);
                    if (PtInRect(&button, point)) {
                        pageButton = k;
                        hit = kFirstPageButtonItem;
                        break;
                    }
                }
            }
        }
        if (hit < 0) {
            HelpContext = previousTopic;
            return;
        }
        HelpContext = HeaderItems[hit].helpTopic;
    }
    // Open text or lyric entry is finished before the action, which may change the page, tool or
    // voice the entry belongs to.
    if (view.tool == '0')
        FinishTextEdit();
    else if (view.tool == '1')
        FinishLyricEntry();
    // Remembered because ArmZoom clears the state: a click on the zoom box while a zoom is armed
    // just disarms it, and without this flag it would toggle the zoom as well.
    const bool disarmed = ArmedZoom != kZoomNone;
    if (disarmed)
        ArmZoom(kZoomNone);
    HDC dc = GetDC(window);
    SetTextAlign(dc, TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    if (UiFont)
        SelectObject(dc, UiFont);
    switch (hit) {
    case kVoiceItem:
        VoiceButtonClick(window, dc);
        break;
    case 1:
    case 2:
    case 3:
        UpdateToolCursor(hit);
        break;
    case kRecordItem:
    case kPlayItem:
    case kStopItem:
        TransportClick(hit);
        break;
    case kSilenceItem:
        // Silencing from the header is limited to when nothing plays or records; the button is
        // drawn pressed for as long as the call takes.
        if (CurrentPlaybackMode() == 0) {
            DrawSilenceButton(0, dc);
            SilenceMidiOutput(1);
            DrawSilenceButton(1, dc);
        }
        break;
    case kThruItem:
        ThruClick(window);
        break;
    case kZoomBoxItem:
        if (!disarmed)
            ToggleZoomBack();
        break;
    case kZoomArrowItem:
        DrawZoomArrow(0, dc);
        ShowZoomMenu(window);
        DrawZoomArrow(1, dc);
        break;
    case kMeasureItem: {
        // Sixteen characters are enough: the letter, at most eleven characters of a 32-bit number
        // and the terminator make 13.
        wchar_t text[16];
        swprintf(text, 16, L"M%d", DisplayMeasureNumber(static_cast<int16_t>(view.caretMeasure)));
        const UINT align = SetTextAlign(dc, TA_CENTER | TA_BASELINE);
        TextOutW(dc, HeaderItems[kMeasureItem].x, HeaderItems[kMeasureItem].y, text,
                 static_cast<int>(wcslen(text)));
        SetTextAlign(dc, align);
        RunJumpToMeasureDialog();
        InvalidateRect(window, &HeaderItems[kMeasureItem].rect, TRUE);
        break;
    }
    case kLeftArrowItem:
    case kRightArrowItem:
        ScrollPageStrip(dc, hit == kLeftArrowItem ? 1 : 0);
        break;
    case kFirstPageButtonItem:
        PageButtonClick(window, pageButton);
        break;
    default:
        break;
    }
    SelectStockObjects(dc);
    ReleaseDC(window, dc);
}

// Steps the strip by one page at once, then repeats faster while the mouse button stays down. It
// runs its own message loop and returns when the button is released or another window takes the
// capture.
void ScrollPageStrip(HDC dc, int left)
{
    HWND window = ActiveScoreWindow;
    if (!window || !CurrentView || !CurrentDocument)
        return;
    ViewState& view = *CurrentView;
    // The strip stops at both ends of the page list: with 10 pages and 4 buttons, firstPageButton
    // runs from 0 to 6.
    const auto canMove = [&view, left]() {
        if (left)
            return view.firstPageButton > 0;
        return view.firstPageButton + view.pageButtonsShown < CurrentDocument->header.pageCount;
    };
    if (!canMove())
        return;
    DrawHeaderArrow(left, 0, dc);
    // Capture brings the button's release to this window even when the pointer has left it.
    SetCapture(window);
    DWORD delay = 0;
    DWORD last = GetTickCount();
    int steps = 0;
    for (;;) {
        const DWORD now = GetTickCount();
        // The unsigned difference stays right when the tick count wraps round. At an end of the
        // list the loop keeps waiting for the release without stepping.
        if (now - last >= delay && canMove()) {
            view.firstPageButton = static_cast<int16_t>(view.firstPageButton + (left ? -1 : 1));
            // The area stops short of both arrows on purpose: painting draws arrows raised, which
            // would undo the pressed look of the one being held.
            RECT buttons = {468, 0, 468 + kPageButtonStep * view.pageButtonsShown, 22};
            InvalidateRect(window, &buttons, FALSE);
            // Painted at once, since the loop below does not dispatch paint messages.
            UpdateWindow(window);
            last = now;
            // The waits after successive steps are 330, 150, 130, 110, 90 and then 70 ms.
            delay = steps == 0 ? 330 : (steps == 1 ? 150 : std::max<DWORD>(70, delay - 20));
            ++steps;
        }
        ForwardLibraryMessage(kPulseDataRequestMessage, kPulseDataRequestMessage);
        MSG message;
        bool released = false;
        // Other messages for the window are taken and dropped while the arrow is held. Pulse data
        // requests are passed on, so the playback library is still served.
        while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
            if (message.message == WM_LBUTTONUP) {
                released = true;
                break;
            }
            if (message.message == kPulseDataRequestMessage)
                SendMessageW(window, message.message, message.wParam, message.lParam);
        }
        if (released || GetCapture() != window)
            break;
        Sleep(1);
    }
    ReleaseCapture();
    DrawHeaderArrow(left, 1, dc);
}

void ShowZoomMenu(HWND window)
{
    if (!CurrentView)
        return;
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kZoomMenu));
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        if (menu)
            DestroyMenu(menu);
        return;
    }
    const ViewState& view = *CurrentView;
    const int16_t previous = static_cast<int16_t>(view.previousZoom);
    const int16_t chosen = static_cast<int16_t>(view.chosenPercent);
    bool chosenMatched = false;
    const int items = GetMenuItemCount(popup);
    // Menu positions and table rows run in parallel, so a change to the menu needs the same change
    // in ZoomTable. The loop stops at the shorter of the two.
    for (int position = 0; position < items && position < kZoomTableRows; ++position) {
        const int16_t code = ZoomTable[position].code;
        bool checked = code != kZoomNone && (code == previous || code == chosen);
        // The custom row is ticked when no earlier row equals the chosen percentage, so it has to
        // come after the fixed ones in the table.
        if (code == kZoomCustom)
            checked = !chosenMatched;
        else if (code != kZoomNone && code == chosen)
            chosenMatched = true;
        CheckMenuItem(popup, position, MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
        if (view.linearView && code < kZoom100)
            EnableMenuItem(popup, position, MF_BYPOSITION | MF_GRAYED);
    }
    POINT corner = {HeaderItems[kZoomArrowItem].rect.right, HeaderItems[kZoomArrowItem].rect.top};
    ClientToScreen(window, &corner);
    ShowScorePopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, corner.x, corner.y, window);
    DestroyMenu(menu);
    RECT arrow = HeaderItems[kZoomArrowItem].rect;
    arrow.right += 1;
    InvalidateRect(window, &arrow, TRUE);
}

void DrawZoomArrow(int raised, HDC dc)
{
    const RECT& rect = HeaderItems[kZoomArrowItem].rect;
    if (raised) {
        Draw3DFrame(&rect, dc, 1);
        DrawBitmapResource(dc, kZoomArrowBitmap, 349, 0, SRCCOPY);
    } else {
        Draw3DFrame(&rect, dc, 0);
        DrawBitmapResource(dc, kZoomArrowPressedBitmap, 350, 1, SRCCOPY);
    }
}

// The right arrow's x follows the number of page buttons, the left one's is fixed; a pressed arrow
// is drawn one pixel right and down.
void DrawHeaderArrow(int left, int raised, HDC dc)
{
    const int shown = CurrentView ? CurrentView->pageButtonsShown : 0;
    const int x = left ? 444 : 468 + kPageButtonStep * shown;
    const int offset = raised ? 0 : 1;
    CopyPicture(dc, left ? kLeftArrowBitmap : kRightArrowBitmap, x + offset, offset);
}

// A nonzero state draws the button raised, 0 draws it pressed.
void DrawSilenceButton(int state, HDC dc)
{
    const RECT& rect = HeaderItems[kSilenceItem].rect;
    Draw3DFrame(&rect, dc, state ? 1 : 0);
    const int offset = state ? 0 : 1;
    CopyPicture(dc, state ? kSilenceBitmap : kSilencePressedBitmap, 218 + offset, offset);
}

// Repaints just the thru box in the open documents' windows: the thru channel is shared, so a
// change made in one window shows in the others.
void InvalidateScoreWindows()
{
    for (int slot = 0; slot < kMaxDocuments; ++slot)
        if (WindowTable[slot].open && WindowTable[slot].window)
            InvalidateRect(WindowTable[slot].window, &HeaderItems[kThruItem].rect, FALSE);
}

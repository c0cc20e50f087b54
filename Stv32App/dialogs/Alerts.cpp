// Message boxes for problems, disk errors and the questions asked before
// edits that cannot be undone; every box goes through the message-box seam.

#include "dialogs/Dialogs.h"
#include "dialogs/MessageBoxSeam.h"

#include <windows.h>

#include <cwchar>

#include "frame/Frame.h"

namespace {

constexpr UINT kProgramNameString = 10212;
constexpr UINT kNoUndoQuestionString = 10318;
constexpr UINT kUndoRefusedString = 10316;
constexpr UINT kRecordUndoRefusedString = 10317;
constexpr UINT kExtendScoreString = 10351;
constexpr UINT kExtendScoreCaption = 10352;

// Alert texts are string 10300 + the alert number, endings 10300 + their number.
constexpr UINT kFirstAlertString = 10300;
constexpr UINT kProblemCaptionString = 10301;   // "Problem!"
constexpr int kAlertTextLimit = 128;            // 127 characters and the NUL
constexpr int kCaptionLimit = 32;

// Texts loaded once, so that a box about short memory needs no loading when
// it is shown: the memory alert, the endings 12, 15, 16 and 17.
constexpr int kLowMemoryAlert = 3;
// The limit goes to LoadStringW as the buffer size, NUL included, so it must not exceed the 80
// characters of the array.
struct PreloadedText {
    int number;
    int limit;
    wchar_t text[80];
};
PreloadedText g_preloaded[] = {
    {kLowMemoryAlert, 32, {}},
    {12, 32, {}},
    {15, 32, {}},
    {16, 80, {}},
    {17, 80, {}},
};
bool g_preloadedTexts = false;

// Returns a pointer into the static table, or null for a number that isn't in it. A listed text
// that failed to load comes back empty, not null, so callers don't try to load it again.
const wchar_t* PreloadedFor(int number)
{
    if (!g_preloadedTexts)
        LoadLowMemoryTexts();
    for (const PreloadedText& text : g_preloaded)
        if (text.number == number)
            return text.text;
    return nullptr;
}

MessageBoxProc g_messageBox = ::MessageBoxW;

constexpr unsigned kCaptionString = 10101;     // "Disk Error!"
constexpr unsigned kCouldNotBeString = 10102;  // " could not be "
constexpr unsigned kFirstVerbString = 10103;   // then one string per verb
// In the 1024-character box text, the path takes at most 436 characters and the two loaded strings
// 127 each, which leaves 333 for the reason.
constexpr size_t kMaxPathShown = 436;

// Positive numbers are the Windows system error codes, such as 5 for access denied; negative ones
// are the program's own.
struct Reason {
    int status;
    const wchar_t* text;
};

const Reason kReasons[] = {
    {-4, L"the file format could not be recognized"},
    {-3, L"the file ended unexpectedly."},
    {-2, L"there isn't enough disk space."},
    {-1, L"the file version isn't supported."},
    {2, L"the specified file cannot be found."},
    {3, L"the specified path cannot be found."},
    {4, L"there are too many open files."},
    {5, L"access to the disk has been denied."},
    {8, L"there is not enough memory."},
    {13, L"the file data is invalid."},
    {15, L"the specified drive cannot be found."},
    {19, L"the disk is write protected."},
    {29, L"the disk cannot be written to."},
    {30, L"the disk cannot be read."},
};

// On entry used is the index of the terminating NUL, and it moves on with the text, so calls can
// be chained. Text that doesn't fit is cut, with one place kept for the NUL; capacity must be
// greater than used.
void Append(wchar_t* out, size_t capacity, size_t& used, const wchar_t* text, size_t limit = SIZE_MAX)
{
    for (size_t i = 0; text[i] && i < limit && used + 1 < capacity; ++i)
        out[used++] = text[i];
    out[used] = 0;
}

void AppendString(wchar_t* out, size_t capacity, size_t& used, unsigned id)
{
    wchar_t text[128];
    if (LoadStringW(GetModuleHandleW(nullptr), id, text, 128) > 0)
        Append(out, capacity, used, text);
}

} // namespace

// Passing the returned procedure back in restores the earlier state. Null selects the system box,
// so g_messageBox can be called without a test.
MessageBoxProc SetMessageBoxProc(MessageBoxProc proc)
{
    MessageBoxProc previous = g_messageBox;
    g_messageBox = proc ? proc : ::MessageBoxW;
    return previous;
}

void FormatDiskErrorText(wchar_t* out, size_t capacity, int status, const wchar_t* path, int verb)
{
    if (!out || capacity == 0)
        return;
    size_t used = 0;
    out[0] = 0;
    // The file layer's 16-bit statuses for the program's own codes.
    if (status == 0xFFFF)
        status = -1;
    else if (status == 0xFFFD)
        status = -3;
    Append(out, capacity, used, path ? path : L"", kMaxPathShown);
    AppendString(out, capacity, used, kCouldNotBeString);
    // A verb outside the known range is left out, and the sentence goes on with the reason.
    if (verb >= kDiskErrorLoading && verb <= kDiskErrorOpening)
        AppendString(out, capacity, used, kFirstVerbString + static_cast<unsigned>(verb));
    for (const Reason& reason : kReasons) {
        if (reason.status == status) {
            Append(out, capacity, used, reason.text);
            return;
        }
    }
    // A status without an entry is shown by number: 7 gives "of File I/O Error Code #7."
    wchar_t code[48];
    swprintf(code, 48, L"of File I/O Error Code #%d.", status);
    Append(out, capacity, used, code);
}

int ShowDiskError(int16_t status, const wchar_t* path, int verb)
{
    wchar_t text[1024];
    FormatDiskErrorText(text, 1024, status, path, verb);
    wchar_t caption[64] = L"";
    LoadStringW(GetModuleHandleW(nullptr), kCaptionString, caption, 64);
    MessageBeep(MB_ICONHAND);
    return g_messageBox(WindowTable[kFrameWindow].window, text, caption, MB_OK | MB_ICONSTOP);
}

void LoadLowMemoryTexts()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (PreloadedText& text : g_preloaded)
        if (LoadStringW(instance, kFirstAlertString + static_cast<UINT>(text.number), text.text, text.limit) <= 0)
            text.text[0] = 0;
    // Set even if a string could not be loaded, so PreloadedFor does not try again when memory is
    // short.
    g_preloadedTexts = true;
}

int ShowProblemMessage(int16_t alert, int16_t ending, HWND owner)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The text, then the caption loaded right behind it.
    wchar_t buffer[2 * kAlertTextLimit + kCaptionLimit];
    size_t used = 0;
    buffer[0] = 0;
    if (const wchar_t* preloaded = alert == kLowMemoryAlert ? PreloadedFor(alert) : nullptr) {
        Append(buffer, kAlertTextLimit, used, preloaded);
    } else if (alert > 0) {
        int length = LoadStringW(instance, kFirstAlertString + static_cast<UINT>(alert), buffer, kAlertTextLimit);
        used = length > 0 ? static_cast<size_t>(length) : 0;
        buffer[used] = 0;
    }
    if (ending != -1) {
        if (const wchar_t* preloaded = PreloadedFor(ending)) {
            // The capacity is counted from the current end, which gives the ending its own 127
            // characters however long the alert text is.
            Append(buffer, used + kAlertTextLimit, used, preloaded);
        } else if (ending > 0) {
            int length = LoadStringW(instance, kFirstAlertString + static_cast<UINT>(ending), buffer + used, kAlertTextLimit);
            used += length > 0 ? static_cast<size_t>(length) : 0;
            buffer[used] = 0;
        }
    }
    // The caption starts behind the NUL of the text, so used must be final here.
    wchar_t* caption = buffer + used + 1;
    if (LoadStringW(instance, kProblemCaptionString, caption, kCaptionLimit) <= 0)
        caption[0] = 0;
    MessageBeep(MB_ICONHAND);
    return g_messageBox(owner ? owner : WindowTable[kFrameWindow].window, buffer, caption, MB_OK | MB_ICONSTOP);
}

int ConfirmNoUndo()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    wchar_t text[128];
    wchar_t caption[64];
    if (!LoadStringW(instance, kNoUndoQuestionString, text, 128))
        text[0] = 0;
    if (!LoadStringW(instance, kProgramNameString, caption, 64))
        caption[0] = 0;
    MessageBeep(MB_ICONQUESTION);
    int answer = g_messageBox(WindowTable[kFrameWindow].window, text, caption, MB_YESNO | MB_ICONQUESTION);
    // Yes returns 0 and No returns 1, the reverse of ConfirmEditWithoutUndo, although both are
    // handed out through Notifications.
    return answer == IDYES ? 0 : 1;
}

int ShowProgramQuestion(const wchar_t* text, UINT buttons)
{
    wchar_t caption[64];
    if (!LoadStringW(GetModuleHandleW(nullptr), kProgramNameString, caption, 64))
        caption[0] = 0;
    MessageBeep(MB_ICONQUESTION);
    // Returns the identifier of the button pressed, such as IDYES, not a truth value.
    return g_messageBox(WindowTable[kFrameWindow].window, text ? text : L"", caption, buttons | MB_ICONQUESTION);
}

int ConfirmEditWithoutUndo(uint16_t operation)
{
    const bool recorded = operation == 6 || operation == 7;
    wchar_t text[128];
    if (!LoadStringW(GetModuleHandleW(nullptr), recorded ? kRecordUndoRefusedString : kUndoRefusedString, text, 128))
        text[0] = 0;
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    MessageBeep(MB_ICONQUESTION);
    // With a null caption Windows puts its default title, "Error", on the box. Yes returns 1, No
    // returns 0.
    return g_messageBox(WindowTable[kFrameWindow].window, text, nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void ConnectDialogNotifications()
{
    Notifications.confirmNoUndo = ConfirmNoUndo;
    Notifications.confirmEditWithoutUndo = ConfirmEditWithoutUndo;
}

int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    return g_messageBox(owner, text, caption, type);
}

// Returns the measure the caller can go on with: the one asked for if it exists or was added, else
// the last one. With 32 measures, asking for 40 and answering No gives 31.
int16_t ConfirmExtendScore(int16_t measure)
{
    const int count = CurrentDocument ? CurrentDocument->header.measureCount : 0;
    if (measure < count)
        return measure;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    wchar_t text[128];
    wchar_t caption[64];
    if (!LoadStringW(instance, kExtendScoreString, text, 128))
        text[0] = 0;
    if (!LoadStringW(instance, kExtendScoreCaption, caption, 64))
        caption[0] = 0;
    // The tool windows are disabled just while the question is up and come back before the answer
    // is looked at, so both answers leave them enabled.
    EnableToolWindows(0);
    const int answer = g_messageBox(WindowTable[kFrameWindow].window, text, caption, MB_YESNO | MB_ICONQUESTION);
    EnableToolWindows(1);
    if (answer != IDYES)
        return static_cast<int16_t>(count - 1);
    AdvanceBusyCursor();
    if (!EnsureMeasure(static_cast<uint16_t>(measure))) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        // The count is read again from the header, since the value taken before EnsureMeasure may
        // no longer hold.
        return static_cast<int16_t>(CurrentDocument->header.measureCount - 1);
    }
    ReflowSystems();
    InvalidateScore();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    return measure;
}

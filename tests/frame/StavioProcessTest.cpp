// Stavio.exe as a user starts it: the first run, closing, a second start that
// hands its file to the first, a start without the MIDI timing library, a
// file that cannot be read, and the idle program.
//
// Each program runs from a folder of its own with the virtual MIDI device
// beside it, so that the MIDI ports open as on a machine with a synthesizer.
// Message boxes the program shows are read and answered as a user would.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialogs/Dialogs.h"
#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"
#include "TempFolder.h"

namespace {

// A folder of the build machine as the program sees it.
std::wstring HostFolder(const wchar_t* path)
{
    // Wine maps drive Z: to the root of the host's file system by default, so /build/bin becomes
    // Z:\build\bin.
    std::wstring folder = L"Z:";
    for (const wchar_t* c = path; *c; ++c)
        folder += *c == L'/' ? L'\\' : *c;
    return folder;
}

// The empty wide literal before the macro makes the joined literal wide.
const std::wstring kBuildBin = HostFolder(L"" STV_BUILD_BIN);
const std::wstring kVirtualMidi = HostFolder(L"" STV_VIRTUALMIDI);

std::wstring Join(const std::wstring& folder, const wchar_t* name)
{
    return folder + L"\\" + name;
}

// A folder holding the program, the MIDI timing library (unless left out)
// and the virtual MIDI device.
std::wstring ProgramFolderIn(const TempFolder& temp, bool withLibrary)
{
    const std::wstring folder = temp.Path(L"program");
    CreateDirectoryW(folder.c_str(), nullptr);
    // EXPECT and not ASSERT, because ASSERT needs a function that returns nothing. A failed copy
    // is recorded and the program's path is returned all the same.
    EXPECT_TRUE(CopyFileW(Join(kBuildBin, L"Stavio.exe").c_str(), Join(folder, L"Stavio.exe").c_str(), FALSE));
    EXPECT_TRUE(CopyFileW(Join(kVirtualMidi, L"winmm.dll").c_str(), Join(folder, L"winmm.dll").c_str(), FALSE));
    if (withLibrary) {
        EXPECT_TRUE(CopyFileW(Join(kBuildBin, L"Pulse32.dll").c_str(), Join(folder, L"Pulse32.dll").c_str(), FALSE));
    }
    return Join(folder, L"Stavio.exe");
}

// Carries the search terms into the EnumWindows callback and the matches out again, through the
// callback's one LPARAM.
struct WindowsOf {
    DWORD pid;
    const wchar_t* className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<WindowsOf*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    if (pid == search->pid && wcscmp(name, search->className) == 0)
        search->found.push_back(window);
    // TRUE keeps the enumeration going after a match, so that the tests can count the windows of a
    // class.
    return TRUE;
}

// EnumWindows visits top-level windows, so the score windows, which are children of the MDI
// client, need the walk in ScoreTitles. The result is empty when the process has no such window.
std::vector<HWND> TopWindows(DWORD pid, const wchar_t* className)
{
    WindowsOf search = {pid, className, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Adds the text of each static control in a box to the string behind param, without a separator.
// EnumChildWindows also reaches nested children.
BOOL CALLBACK CollectStatic(HWND window, LPARAM param)
{
    wchar_t name[32] = L"";
    GetClassNameW(window, name, 32);
    if (_wcsicmp(name, L"Static") == 0) {
        wchar_t text[1024] = L"";
        GetWindowTextW(window, text, 1024);
        *reinterpret_cast<std::wstring*>(param) += text;
    }
    return TRUE;
}

// One run of the program. It owns the process and thread handles from Start until the destructor,
// so Start is meant to be called once for each object. The waiting methods poll instead of
// blocking, because a message box in the program would otherwise stand unanswered while the test
// waits.
class Stavio {
public:
    // A failed assertion can leave the program running. It is ended here, since a later start
    // would find it and hand over to it. Nothing happens when Start was not called.
    ~Stavio()
    {
        if (m_process.hProcess) {
            if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(m_process.hProcess, 99);
            CloseHandle(m_process.hProcess);
            CloseHandle(m_process.hThread);
        }
    }

    bool Start(const std::wstring& program, const std::wstring& arguments = L"")
    {
        // CreateProcessW may write to its command line, so the line is a string of its own and
        // passed by the address of its first character. The quotes keep a program path with blanks
        // in one piece.
        std::wstring line = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
        STARTUPINFOW start = {};
        start.cb = sizeof start;
        SetEnvironmentVariableW(L"WINEDLLOVERRIDES", L"winmm=n,b;mscoree,mshtml=;winealsa.drv=d;winedbg.exe=d");
        const BOOL made = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                         &start, &m_process);
        // A null value removes the variable, so the overrides stand in this process's environment
        // just for the call.
        SetEnvironmentVariableW(L"WINEDLLOVERRIDES", nullptr);
        return made != 0;
    }

    DWORD Pid() const { return m_process.dwProcessId; }
    HANDLE Process() const { return m_process.hProcess; }

    // Looks for the window afresh on each call and gives null while there is none, so it can be
    // polled during start-up.
    HWND Frame() const
    {
        const std::vector<HWND> frames = TopWindows(Pid(), L"CLFrame");
        return frames.empty() ? nullptr : frames.front();
    }

    // The titles of the score windows in the frame's MDI client.
    std::vector<std::wstring> ScoreTitles() const
    {
        // Goes from the frame to its MDI client and then from score window to score window, each
        // search starting after the last child found. A step that finds nothing gives an empty
        // list, so a condition can compare the titles before the frame exists.
        std::vector<std::wstring> titles;
        HWND frame = Frame();
        HWND client = frame ? FindWindowExW(frame, nullptr, L"MDICLIENT", nullptr) : nullptr;
        for (HWND child = client ? FindWindowExW(client, nullptr, L"VERovuz", nullptr) : nullptr; child;
             child = FindWindowExW(client, child, L"VERovuz", nullptr)) {
            wchar_t title[1024] = L"";
            GetWindowTextW(child, title, 1024);
            titles.push_back(title);
        }
        return titles;
    }

    // Reads and answers the program's message boxes (Cancel where there is
    // one) until the condition holds; false after the time.
    bool WaitFor(const std::function<bool()>& condition, DWORD milliseconds)
    {
        const DWORD end = GetTickCount() + milliseconds;
        for (;;) {
            // Boxes come first, because a program standing in a modal box may not reach the
            // awaited state until the box is gone.
            AnswerBoxes();
            if (condition())
                return true;
            // The difference is read as signed, so the deadline holds when the tick count wraps.
            // With end at 0x10 and the clock at 0xFFFFFFF0, the difference is -32 and the wait
            // goes on. The condition has been tested once by now, even for a time of 0.
            if (int(GetTickCount() - end) > 0)
                return false;
            Sleep(50);
        }
    }

    // The exit code, answering boxes meanwhile; -999 when it did not end.
    long WaitExit(DWORD milliseconds)
    {
        // -999 keeps a timeout apart from the exit codes the tests expect, 0 and -1.
        if (!WaitFor([&] { return WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0; }, milliseconds))
            return -999;
        DWORD code = 0;
        GetExitCodeProcess(m_process.hProcess, &code);
        // The code arrives unsigned; the cast to the 32-bit long turns 0xFFFFFFFF into -1.
        return static_cast<long>(code);
    }

    // The text of each answered box, in the order of the answers. Tests check the number of boxes
    // as well as their wording.
    std::vector<std::wstring> boxes;
    // The boxes' texts, one a line, for failure messages.
    std::wstring Boxes() const
    {
        std::wstring all;
        for (const std::wstring& box : boxes)
            all += box + L"\n";
        return all;
    }

private:
    void AnswerBoxes()
    {
        // #32770 is the window class of the system's dialogs, message boxes included.
        for (HWND box : TopWindows(Pid(), L"#32770")) {
            if (!IsWindowVisible(box))
                continue;
            HWND button = nullptr;
            // The first of these buttons that the box has is pressed: Yes, No and Cancel gets
            // Cancel, while Yes and No alone gets No.
            for (int id : {IDCANCEL, IDOK, IDNO})
                if (!button)
                    button = GetDlgItem(box, id);
            if (!button)
                continue;      // no question box
            // A box answered already may still show while its program is busy.
            if (std::find(m_answered.begin(), m_answered.end(), box) != m_answered.end())
                continue;
            // Noted before the click, so that the next poll passes over the box and its text is
            // recorded once.
            m_answered.push_back(box);
            std::wstring text;
            EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&text));
            boxes.push_back(text);
            // Posted and not sent, so that this process does not wait while the program acts on
            // the answer.
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
        }
    }

    PROCESS_INFORMATION m_process = {};
    std::vector<HWND> m_answered;
};

// A native score file written by the model of this test process.
void WriteScore(const std::wstring& path)
{
    // A failed ASSERT leaves this helper and not the test that called it. A failed write shows
    // FileStatus in its message.
    ASSERT_EQ(NewScoreFromTemplate(), 1);
    *CurrentFileSlot = OpenWinFile(path.c_str());
    CurrentFile = *CurrentFileSlot;
    ASSERT_EQ(WriteScoreFile(0), 1) << FileStatus;
    CloseCurrentDocument();
}

// Puts the registry into a known state before each test and takes the DLL override away after it.
// Each test gets a temporary folder of its own for the program and its files.
class StavioProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A first run: no remembered windows.
        RegDeleteTreeW(HKEY_CURRENT_USER, STAVIO_PREFERENCE_ROOT L"\\Windows");
        // The program takes the MIDI device beside it (a started program does
        // not see the environment's overrides of its starter).
        HKEY key;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kOverrideKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            const wchar_t value[] = L"native,builtin";
            // The size is in bytes and counts the terminator, which REG_SZ data has to include.
            RegSetValueExW(key, L"winmm", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
            RegCloseKey(key);
        }
    }
    // Deletes the key one level above kOverrideKey, so that no empty Stavio.exe key stays behind.
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Stavio.exe"); }
    static constexpr const wchar_t* kOverrideKey = L"Software\\Wine\\AppDefaults\\Stavio.exe\\DllOverrides";
    TempFolder temp;
};

// The processor time a process has used so far, in kernel and user mode together. FILETIME counts
// units of 100 ns in two 32-bit halves, so 300000 kernel and 200000 user ticks make 50 ms.
uint64_t ProcessorMilliseconds(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(process, &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return (ticks(kernel) + ticks(user)) / 10000;
}

TEST_F(StavioProcess, FirstRunShowsTheFrameAToolbarAPaletteAndAnUntitledScoreAndClosesWithZero)
{
    Stavio stavio;
    ASSERT_TRUE(stavio.Start(ProgramFolderIn(temp, true)));
    // Both windows are awaited, so that the checks below do not run ahead of the start-up.
    ASSERT_TRUE(stavio.WaitFor(
        [&] {
            return stavio.ScoreTitles() == std::vector<std::wstring>{L"Untitled - 1"} &&
                   !TopWindows(stavio.Pid(), L"CLToolbar").empty();
        },
        30000))
        << "no score window or toolbar";
    HWND frame = stavio.Frame();
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_TRUE(IsZoomed(frame));
    EXPECT_EQ(stavio.ScoreTitles(), (std::vector<std::wstring>{L"Untitled - 1"}));
    EXPECT_EQ(TopWindows(stavio.Pid(), L"CLPal").size(), 1u);
    EXPECT_EQ(TopWindows(stavio.Pid(), L"CLToolbar").size(), 1u);
    EXPECT_TRUE(TopWindows(stavio.Pid(), L"CLStaff").empty());
    EXPECT_TRUE(stavio.boxes.empty()) << stavio.Boxes();

    // Idle, the program sleeps in its loop.
    Sleep(500);
    // The pause before this reading lets the start-up work die down. Two readings are subtracted,
    // so the time spent on starting does not count; 50 ms in 2000 ms is 2.5 percent of one
    // processor, far below what a busy loop would take.
    const uint64_t before = ProcessorMilliseconds(stavio.Process());
    Sleep(2000);
    const uint64_t used = ProcessorMilliseconds(stavio.Process()) - before;
    EXPECT_LT(used, 50u) << "milliseconds of processor time while idle for 2 s";

    // Posted, so that WaitExit can answer any box that closing brings up. A sent message would
    // hold the test here until the program had dealt with it.
    PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(stavio.WaitExit(20000), 0);
    EXPECT_TRUE(stavio.boxes.empty()) << stavio.Boxes();
}

TEST_F(StavioProcess, ASecondStartHandsItsFileToTheFirst)
{
    const std::wstring program = ProgramFolderIn(temp, true);
    const std::wstring folder = temp.Path(L"My Scores With Blanks");
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring blanks = Join(folder, L"first score.stv");
    WriteScore(blanks);
    // A path of 200 characters and more.
    std::wstring deep = folder;
    // Each pass adds the 14 characters of "\deeper folder", so a shorter folder ends at 190 to 203
    // characters. The file name and its backslash add 15, which makes 205 to 218: long, but below
    // the 260 of MAX_PATH. Each level is created before the next, as CreateDirectoryW makes one
    // level at a time.
    while (deep.size() < 190) {
        deep += L"\\deeper folder";
        CreateDirectoryW(deep.c_str(), nullptr);
    }
    const std::wstring longPath = Join(deep, L"long score.stv");
    ASSERT_GE(longPath.size(), 200u);
    WriteScore(longPath);

    Stavio first;
    ASSERT_TRUE(first.Start(program));
    // The first program must have its frame before the second starts. A start that finds the
    // instance taken but no frame ends without handing anything over, as the next test shows.
    ASSERT_TRUE(first.WaitFor([&] { return first.ScoreTitles() == std::vector<std::wstring>{L"Untitled - 1"}; }, 30000));
    HWND frame = first.Frame();

    Stavio second;
    // The words after the closing quote must not reach the first program as part of the path: the
    // title awaited below is the quoted path alone.
    ASSERT_TRUE(second.Start(program, L"\"" + blanks + L"\" and more words"));
    EXPECT_EQ(second.WaitExit(20000), 0);
    EXPECT_TRUE(first.WaitFor(
        [&] {
            const auto titles = first.ScoreTitles();
            return std::find(titles.begin(), titles.end(), blanks) != titles.end();
        },
        10000))
        << "the first did not open the handed path";
    // The handover also has to bring the first program's frame to the front, although the second
    // was started later.
    EXPECT_EQ(GetForegroundWindow(), frame);

    Stavio third;
    ASSERT_TRUE(third.Start(program, L"\"" + longPath + L"\""));
    EXPECT_EQ(third.WaitExit(20000), 0);
    EXPECT_TRUE(first.WaitFor(
        [&] {
            const auto titles = first.ScoreTitles();
            return std::find(titles.begin(), titles.end(), longPath) != titles.end();
        },
        10000))
        << "the long path did not arrive whole";

    // Blocks that are no hand-off change nothing and harm nothing.
    PostMessageW(frame, kOldHandOffMessage, 0, static_cast<LPARAM>(0x7FFF0000));
    wchar_t wrong[] = L"Z:\\nothing.stv";
    COPYDATASTRUCT block = {0x1234, sizeof wrong, wrong};
    // WM_COPYDATA has to be sent, because the system lends the block to the receiver for the
    // length of the call.
    SendMessageW(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
    // The block was dealt with before SendMessageW returned; the pause gives the posted message
    // time as well.
    Sleep(300);
    EXPECT_EQ(WaitForSingleObject(first.Process(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // The untitled score and the two handed files; a fourth title would mean that one of the
    // blocks had been taken for a file.
    EXPECT_EQ(first.ScoreTitles().size(), 3u);
    EXPECT_TRUE(first.boxes.empty()) << first.Boxes();

    PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.WaitExit(20000), 0);
}

TEST_F(StavioProcess, AStartWhileAnotherHoldsTheInstanceWithoutAFrameEndsAtOnce)
{
    // The test owns the mutex and has no CLFrame window, so it plays a first program that has not
    // yet made its frame.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, STAVIO_MUTEX_NAME);
    ASSERT_NE(mutex, nullptr);
    Stavio stavio;
    ASSERT_TRUE(stavio.Start(ProgramFolderIn(temp, true), L"\"Z:\\some score.stv\""));
    EXPECT_EQ(stavio.WaitExit(20000), 0);
    EXPECT_TRUE(stavio.boxes.empty());
    EXPECT_TRUE(TopWindows(stavio.Pid(), L"CLFrame").empty());
    // Held until the program has ended, since the program has to find the name taken. It must be
    // free again for the tests that start a first program.
    CloseHandle(mutex);
}

TEST_F(StavioProcess, WithoutTheMidiLibraryTheProgramSaysSoAndFails)
{
    Stavio stavio;
    ASSERT_TRUE(stavio.Start(ProgramFolderIn(temp, false)));
    // The box has to be answered before the program can end, which WaitExit does while it waits.
    EXPECT_EQ(stavio.WaitExit(30000), -1);
    ASSERT_EQ(stavio.boxes.size(), 1u);
    // Searched for as a part, because the recorded text joins all the static controls of the box.
    EXPECT_NE(stavio.boxes[0].find(L"Unable to initialize MIDI DLLs."), std::wstring::npos) << stavio.boxes[0];
}

TEST_F(StavioProcess, AFileThatCannotBeReadEndsStartUpAfterTheReadersMessage)
{
    const std::wstring bad = temp.WriteFile(L"not a score.stv", {'S', 'T', 'V', 'x', 1, 2, 3, 4, 5, 6});
    Stavio stavio;
    ASSERT_TRUE(stavio.Start(ProgramFolderIn(temp, true), L"\"" + bad + L"\""));
    EXPECT_EQ(stavio.WaitExit(30000), -1);
    // Exactly one box: a second message after the reader's would fail here.
    ASSERT_EQ(stavio.boxes.size(), 1u) << stavio.Boxes();
    EXPECT_NE(stavio.boxes[0].find(L" could not be "), std::wstring::npos) << stavio.boxes[0];
}

// Every value under the preference root by its path, as the registry holds it.
using RegistryImage = std::map<std::wstring, std::pair<DWORD, std::vector<uint8_t>>>;

// Records the key's own values and then calls itself for each subkey with the longer path. A value
// directly under the first key gets a path that begins with the bar, one in its Flags subkey a
// path such as "\Flags|ClickOn".
void ImageKey(HKEY key, const std::wstring& path, RegistryImage& out)
{
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameChars = 256;
        BYTE data[1024];
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key, i, name, &nameChars, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        // After the call, size holds the number of bytes stored, so just those are taken from the
        // buffer.
        out[path + L"|" + name] = {type, std::vector<uint8_t>(data, data + size)};
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameChars = 256;
        if (RegEnumKeyExW(key, i, name, &nameChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        HKEY child;
        // A subkey that cannot be opened is passed over and its values are absent from the image.
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) == ERROR_SUCCESS) {
            ImageKey(child, path + L"\\" + name, out);
            RegCloseKey(child);
        }
    }
}

// A snapshot: what a program stores later does not show in it. It is empty when the root is
// missing, as after the deletions in the test below.
RegistryImage PreferenceImage()
{
    RegistryImage image;
    HKEY root;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, STAVIO_PREFERENCE_ROOT, 0, KEY_READ, &root) == ERROR_SUCCESS) {
        ImageKey(root, L"", image);
        RegCloseKey(root);
    }
    return image;
}

// The bytes keep the machine's order, low byte first, as the registry returns them: 130 gives 82
// 00 00 00 and -126 gives 82 FF FF FF.
std::pair<DWORD, std::vector<uint8_t>> NumberImage(int32_t value)
{
    std::vector<uint8_t> bytes(4);
    memcpy(bytes.data(), &value, 4);
    return {REG_DWORD, bytes};
}

// Two bytes for each character and for the terminator, so "Yes" takes 8 bytes. Without the
// terminator the comparison with a stored text would fail.
std::pair<DWORD, std::vector<uint8_t>> TextImage(const std::wstring& text)
{
    std::vector<uint8_t> bytes((text.size() + 1) * 2);
    memcpy(bytes.data(), text.c_str(), bytes.size());
    return {REG_SZ, bytes};
}

void StoreImage(const std::wstring& path, const std::pair<DWORD, std::vector<uint8_t>>& value)
{
    const size_t bar = path.find(L'|');
    // The part before the bar is empty or begins with a backslash, so it follows the root without
    // a separator.
    const std::wstring key = std::wstring(STAVIO_PREFERENCE_ROOT) + path.substr(0, bar);
    HKEY handle;
    // Opens the key when it is there and creates it otherwise, missing parents included. A failure
    // leaves this helper, and the test goes on.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(handle, path.substr(bar + 1).c_str(), 0, value.first, value.second.data(),
                   DWORD(value.second.size()));
    RegCloseKey(handle);
}

// Cuts each character to a char, which is enough for the plain ASCII registry paths in the failure
// messages.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

TEST_F(StavioProcess, PreferencesGoThroughAnExitAndAStartAndAreWrittenWhenTheSessionEnds)
{
    // SetUp removes just the remembered windows; this test needs a root without any stored value.
    RegDeleteTreeW(HKEY_CURRENT_USER, STAVIO_PREFERENCE_ROOT);
    const std::wstring program = ProgramFolderIn(temp, true);

    // A first run stores the default expressions at once and the rest at exit.
    {
        Stavio stavio;
        ASSERT_TRUE(stavio.Start(program));
        ASSERT_TRUE(stavio.WaitFor([&] { return stavio.ScoreTitles().size() == 1; }, 30000));
        const RegistryImage running = PreferenceImage();
        EXPECT_EQ(running.count(L"\\Expressions\\26|Text"), 1u);
        EXPECT_EQ(running.count(L"\\Flags|ClickOn"), 0u) << "the rest waits for the exit";
        PostMessageW(stavio.Frame(), WM_CLOSE, 0, 0);
        ASSERT_EQ(stavio.WaitExit(20000), 0) << stavio.Boxes();
    }
    // Not const, because operator[] is used on it. For a missing path that makes an empty entry,
    // which is unequal to the expected value, so the check still fails.
    RegistryImage first = PreferenceImage();
    ASSERT_EQ(first.count(L"\\Flags|ClickOn"), 1u);
    EXPECT_EQ(first[L"\\Flags|ClickOn"], TextImage(L"Yes"));
    EXPECT_EQ(first[L"\\Windows\\Stavio|Open"], NumberImage(SW_SHOWMAXIMIZED));

    // Values changed between two runs come back as they were, but for the
    // port that names no device, and the palettes reopen: the Clefs palette
    // is kept under "Graphics".
    const std::pair<std::wstring, std::pair<DWORD, std::vector<uint8_t>>> changes[] = {
        {L"\\Flags|ControlPoints", TextImage(L"Yes")},   {L"\\Flags|AutoSpace", TextImage(L"No")},
        {L"\\MIDIPorts|PortA", NumberImage(130)},        {L"\\MIDIPorts|PortB", NumberImage(1)},
        {L"\\MIDIClick|MPitch", NumberImage(3)},         {L"\\MIDIThru|Channel", NumberImage(12)},
        {L"\\RecordInfo|QuantizeNote", NumberImage(4)},  {L"\\Tab|String3", NumberImage(61)},
        {L"\\Colors|Color7", NumberImage(0x123456)},     {L"\\Buffers|Duration", NumberImage(2500)},
        {L"\\Fonts\\Lyric|Size", NumberImage(11)},       {L"\\MeasureNumbers|Offset", NumberImage(-126)},
        {L"\\Windows\\Graphics|Open", NumberImage(1)},   {L"\\Windows\\Notes|Open", NumberImage(0)},
    };
    // Stored while no program runs: one that was up would write its own values over most of these
    // when it closed.
    for (const auto& change : changes)
        StoreImage(change.first, change.second);
    const RegistryImage before = PreferenceImage();
    {
        Stavio stavio;
        ASSERT_TRUE(stavio.Start(program));
        ASSERT_TRUE(stavio.WaitFor([&] { return stavio.ScoreTitles().size() == 1; }, 30000));
        // One palette: Graphics has Open set to 1 and brings back Clefs, while Notes has it set to
        // 0.
        EXPECT_EQ(TopWindows(stavio.Pid(), L"CLPal").size(), 1u);
        PostMessageW(stavio.Frame(), WM_CLOSE, 0, 0);
        ASSERT_EQ(stavio.WaitExit(20000), 0) << stavio.Boxes();
    }
    RegistryImage after = PreferenceImage();
    EXPECT_EQ(after[L"\\MIDIPorts|PortA"], NumberImage(0));
    // PortA was stored as 130 and comes back as 0. Once that is checked, the copy is set back to
    // 130, so that the loop below can compare it like the rest.
    after[L"\\MIDIPorts|PortA"] = NumberImage(130);
    // Equal sizes show that no value was added; the loop finds those that were lost or changed. In
    // the loop, rfind from position 0 can match at the start alone, which makes it a test for the
    // prefix.
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [path, value] : before) {
        // The frame is placed by the window manager; its placement is the program's to keep.
        if (path.rfind(L"\\Windows\\Stavio|", 0) == 0)
            continue;
        // count goes first, because operator[] would insert a missing path.
        EXPECT_TRUE(after.count(path) && after[path] == value) << Narrow(path);
    }
    EXPECT_EQ(after[L"\\Windows\\Graphics|Open"], NumberImage(1));
    EXPECT_EQ(after[L"\\Windows\\Clefs|Open"], NumberImage(0));

    // At the end of a session the program is ended without being closed:
    // what it had to write is written when the session ends.
    {
        Stavio stavio;
        ASSERT_TRUE(stavio.Start(program));
        ASSERT_TRUE(stavio.WaitFor([&] { return stavio.ScoreTitles().size() == 1; }, 30000));
        // The program has read its preferences by now. With the stored ones gone, whatever is
        // found afterwards was written by this run.
        RegDeleteTreeW(HKEY_CURRENT_USER, STAVIO_PREFERENCE_ROOT);
        DWORD_PTR answer = 0;
        // The question comes before the end, in the order Windows uses when a session closes. The
        // limit of 10 seconds keeps a program that does not respond from holding up the test.
        ASSERT_TRUE(SendMessageTimeoutW(stavio.Frame(), WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 10000, &answer));
        EXPECT_NE(answer, 0u);
        ASSERT_TRUE(SendMessageTimeoutW(stavio.Frame(), WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 10000, &answer));
        // Termination gives the program no chance to write anything more, so the values checked
        // below were stored before the messages returned.
        TerminateProcess(stavio.Process(), 0);
        // TerminateProcess can return before the process is gone, so its end is awaited before the
        // registry is read.
        WaitForSingleObject(stavio.Process(), 10000);
    }
    RegistryImage ended = PreferenceImage();
    // This value and PortB were stored between the earlier runs, so the program wrote back what it
    // had loaded and not its defaults.
    EXPECT_EQ(ended[L"\\Flags|ControlPoints"], TextImage(L"Yes"));
    EXPECT_EQ(ended[L"\\MIDIPorts|PortB"], NumberImage(1));
    EXPECT_EQ(ended.count(L"\\Windows\\Toolbar|Open"), 1u);
    // Leaves no preferences behind for the tests that run later.
    RegDeleteTreeW(HKEY_CURRENT_USER, STAVIO_PREFERENCE_ROOT);
}

} // namespace

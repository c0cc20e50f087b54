/*
 * Brings up the keyboard and Staff Sheet windows for each test on top of the score window, with
 * the MIDI library bound in between, and takes everything down afterwards. SetUp binds the library
 * before it assigns ports, and assigns ports before it opens them; TearDown destroys the windows
 * first and releases the library last. A test normally calls Forget, drives a window and then
 * reads ChannelMessages, which leaves out system messages. The fonts, drawing tools and window
 * classes are process-wide and stay for later tests.
 */
#include "ToolWindowFixture.h"

#include <cstring>

#include "frame/Frame.h"
#include "frame/StaffSheet.h"
#include "midi/MidiServices.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

// Window classes belong to the process and a name can be registered only once, so the flag makes
// later tests skip this.
void RegisterToolClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const UINT style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_BYTEALIGNCLIENT | CS_BYTEALIGNWINDOW;
    WNDCLASSW keyboard = {};
    keyboard.style = style;
    keyboard.lpfnWndProc = KeyboardWndProc;
    keyboard.cbWndExtra = 4;
    keyboard.hInstance = instance;
    keyboard.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    keyboard.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_MENU + 1));
    keyboard.lpszClassName = L"CLKeybrd";
    RegisterClassW(&keyboard);
    // The copy keeps the style, cursor, instance and extra window bytes; only the procedure,
    // background and name differ.
    WNDCLASSW sheet = keyboard;
    sheet.lpfnWndProc = StaffSheetWndProc;
    sheet.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    sheet.lpszClassName = L"CLStaff";
    RegisterClassW(&sheet);
}

} // namespace

void ToolWindowFixture::SetUpTestSuite()
{
    ASSERT_TRUE(Device.Find()) << "not running beside the virtual MIDI device";
}

void ToolWindowFixture::SetUp()
{
    ScoreWindowFixture::SetUp();
    RegisterToolClasses();
    // A negative height asks for the character height instead of the cell height. The handles are
    // kept between tests, so the fonts are made only while they are null.
    if (!UiFont)
        UiFont = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
    if (!SmallUiFont)
        SmallUiFont = CreateFontW(-9, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
    if (!GreyPen)
        CreateDrawingTools();
    // The assertion leaves SetUp on failure, because the calls below go through function pointers
    // that binding fills in.
    ASSERT_EQ(BindMidiLibrary(), 0);
    Device.SetFailingOpen(0, 0);
    MidiFunctions.PLAssignPort(kPortOutputA, 0);
    MidiFunctions.PLAssignPort(kPortOutputB, 1);
    MidiFunctions.PLAssignPort(kPortRecordInput, 0);
    MidiFunctions.PLAssignPort(kPortSyncInput, kDeviceNone);
    ASSERT_EQ(OpenMidiPorts(1, nullptr), 1);
    EnumerateMidiDevices();   // the step-input ring
    // Drops what opening the ports sent, so a test starts from an empty record.
    Forget();
}

void ToolWindowFixture::TearDown()
{
    // A test may have closed a window itself, so the stored handle is checked with IsWindow before
    // it is used.
    for (int index : {kKeyboardWindow, kStaffSheetWindow})
        if (WindowTable[index].window && IsWindow(WindowTable[index].window))
            DestroyToolWindow(WindowTable[index].window);
    WindowTable[kKeyboardWindow].open = 0;
    WindowTable[kKeyboardWindow].window = nullptr;
    WindowTable[kStaffSheetWindow].open = 0;
    WindowTable[kStaffSheetWindow].window = nullptr;
    // TearDown also runs after a failed SetUp, when this pointer may still be null.
    if (MidiFunctions.PLSetMessageWindow)
        MidiFunctions.PLSetMessageWindow(nullptr);
    OpenMidiPorts(0, nullptr);
    Pump(0);
    ScoreWindowFixture::TearDown();
    ReleaseMidiLibrary();
}

HWND ToolWindowFixture::OpenTool(int index, unsigned titleId)
{
    EXPECT_EQ(ShowToolWindow(index, titleId, SW_SHOWNORMAL), 1);
    HWND window = WindowTable[index].window;
    // Notes played here reach the score through the record ring; the tests
    // read the ring and the device themselves.
    if (MidiFunctions.PLSetMessageWindow)
        MidiFunctions.PLSetMessageWindow(nullptr);
    Pump();
    return window;
}

std::vector<Sent> ToolWindowFixture::ChannelMessages()
{
    std::vector<Sent> channel;
    // Keeps the order of sending. A note-on such as 0x90 passes; a timing clock, 0xF8, does not.
    for (const Sent& sent : Captured())
        if (sent.Status() >= 0x80 && sent.Status() < 0xF0)
            channel.push_back(sent);
    return channel;
}

void ToolWindowFixture::Forget()
{
    // Queued window messages are handled first, so anything they send is cleared too and does not
    // turn up in the next reading.
    Pump(0);
    Device.Clear();
}

void ToolWindowFixture::PostKey(HWND window, UINT message, WPARAM key, int scanCode)
{
    LPARAM lParam = 1 | (static_cast<LPARAM>(scanCode & 0xFF) << 16);
    // A release also sets the previous-state and transition bits: scan code 0x1E gives 0x001E0001
    // when pressed and 0xC01E0001 when released.
    if (message == WM_KEYUP)
        lParam |= (1 << 30) | (static_cast<LPARAM>(1) << 31);
    PostMessageW(window, message, key, lParam);
    Pump(0);
}

std::unique_ptr<DibCanvas> ToolWindowFixture::CaptureClient(HWND window)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(30);
    RECT rect;
    GetClientRect(window, &rect);
    auto canvas = std::make_unique<DibCanvas>(rect.right, rect.bottom);
    canvas->CaptureWindow(window);
    return canvas;
}

void ToolWindowFixture::PlaceStaffSheet()
{
    // There is one place for the saved value, so a second call before RestoreStaffSheet would
    // overwrite the original. Call this before OpenTool, which shows the window at the rectangle
    // set here.
    savedStaffSheetWhich_ = SavedWindowRecords[kSavedStaffSheetRecord].which;
    SavedWindowRecords[kSavedStaffSheetRecord].which = 0;
    memcpy(StaffSheetColumns, kInitialStaffSheetColumns, sizeof StaffSheetColumns);
    StaffSheet.columnsAdjusted = 0;
    WindowTable[kStaffSheetWindow].rect[0] = 600;
    WindowTable[kStaffSheetWindow].rect[1] = 20;
    WindowTable[kStaffSheetWindow].rect[2] = 1000;
    WindowTable[kStaffSheetWindow].rect[3] = 260;
}

void ToolWindowFixture::RestoreStaffSheet()
{
    SavedWindowRecords[kSavedStaffSheetRecord].which = savedStaffSheetWhich_;
    memcpy(StaffSheetColumns, kInitialStaffSheetColumns, sizeof StaffSheetColumns);
    StaffSheet.columnsAdjusted = 0;
}

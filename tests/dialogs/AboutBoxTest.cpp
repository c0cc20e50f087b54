// Help > About as a user meets it: the About box with its texts and its
// picture (pixels compared with the picture itself), and with Shift held the
// Memory Usage box with the sizes of the score and the clipboard, the free
// memory and the bar of the memory in use.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "../model/OpenScoreFixture.h"
#include "DialogDriver.h"
#include "dialogs/Dialogs.h"
#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"
#include "render/Render.h"

namespace {

using namespace driver;

// Runs ShowAboutBox for real and looks at the dialog from within. As the call returns only once
// the dialog is closed, a test first hands OnDialog a step to run while the dialog is up, then
// makes the call, and then checks the locals that the step filled by reference. The step has to
// end by pressing Return, or the call does not come back. CollectText and Texts gather the child
// windows' texts for it, leaving out empty ones and cutting long ones at 255 characters. The
// fixture puts back the active score window and the clipboard figures that the tests overwrite.
BOOL CALLBACK CollectText(HWND child, LPARAM texts)
{
    wchar_t text[256] = L"";
    GetWindowTextW(child, text, 256);
    if (text[0])
        reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(text);
    return TRUE;
}

std::vector<std::wstring> Texts(HWND dialog)
{
    std::vector<std::wstring> texts;
    EnumChildWindows(dialog, CollectText, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

bool Contains(const std::vector<std::wstring>& texts, const std::wstring& text)
{
    for (const auto& t : texts)
        if (t == text)
            return true;
    return false;
}

class AboutBox : public OpenScoreFixture {
protected:
    HWND savedActive = nullptr;
    HWND scoreWindow = nullptr;
    MeasureChain savedClipboard{};

    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        savedActive = ActiveScoreWindow;
        savedClipboard = ClipboardChain;
    }

    void TearDown() override
    {
        // The watch ends first: a step that never met its dialog still refers to locals of a test
        // that has returned.
        StopWatching();
        // Lets Shift go in case a test ended before its step did so; a key left down would change
        // the input of whatever runs next.
        SendKey(VK_SHIFT, true);
        ActiveScoreWindow = savedActive;
        // The whole chain was copied in SetUp, but only the three numbers the tests write are put
        // back.
        ClipboardChain.memoryUsed = savedClipboard.memoryUsed;
        ClipboardChain.textPool.total = savedClipboard.textPool.total;
        ClipboardChain.textPool.count = savedClipboard.textPool.count;
        if (scoreWindow)
            DestroyWindow(scoreWindow);
        OpenScoreFixture::TearDown();
    }
};

TEST_F(AboutBox, ShowsTheProductTextsAndItsPicture)
{
    std::vector<std::wstring> texts;
    uint32_t help = 0;
    DibCanvas client(340, 180), picture(140, 140), repainted(340, 180);
    OnDialog(L"About Stavio 5", [&](HWND dialog) {
        Bring(dialog);
        texts = Texts(dialog);
        help = HelpContext;
        // Paints at once, so that the capture does not depend on when a paint message would
        // arrive.
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        Pump(50);
        client.CaptureWindow(dialog);
        // Covered and uncovered: the picture is painted again.
        HWND cover = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE | SS_BLACKRECT, 0, 0,
                                     2000, 2000, nullptr, nullptr, nullptr, nullptr);
        Pump(50);
        DestroyWindow(cover);
        // Time for the uncovered dialog to be painted; UpdateWindow then forces whatever paint is
        // still pending.
        Pump(100);
        UpdateWindow(dialog);
        repainted.CaptureWindow(dialog);
        SavePicture(dialog, L"about-box.png");
        PressKeys({VK_RETURN});
    });
    // A marker other than the dialog's own topic: 186 read inside the step shows that the topic
    // was set, 7 after the call that it was put back.
    HelpContext = 7;
    EXPECT_EQ(ShowAboutBox(), 1);
    EXPECT_EQ(help, 186u);
    EXPECT_EQ(HelpContext, 7u) << "the topic is put back";
    EXPECT_TRUE(Contains(texts, L"Stavio 5.0.2"));
    EXPECT_TRUE(Contains(texts, L"OK"));

    HBITMAP bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(3512));
    ASSERT_NE(bitmap, nullptr);
    BlitBitmap(picture.dc(), bitmap, 0, 0, SRCCOPY);
    DeleteObject(bitmap);
    // GDI may hold drawing calls back in a batch; they have to be finished before the pixels are
    // read.
    GdiFlush();
    const POINT probes[] = {{5, 5}, {70, 70}, {30, 100}, {120, 40}, {134, 134}};
    for (const POINT& p : probes) {
        // The picture's corner lies at 170, 10 of the client area, so the probe 5, 5 is looked up
        // at 175, 15 of the dialog.
        EXPECT_EQ(client.Pixel(170 + p.x, 10 + p.y), picture.Pixel(p.x, p.y)) << p.x << ", " << p.y;
        EXPECT_EQ(repainted.Pixel(170 + p.x, 10 + p.y), picture.Pixel(p.x, p.y)) << "after a repaint " << p.x;
    }
}

// Shift held while the command runs shows the Memory Usage box; the score's
// size only while a score window is active.
TEST_F(AboutBox, ShiftShowsMemoryUsage)
{
    // The second row's clipboard comes to 6024 / 1024 = 5 K: the remainder is dropped.
    const struct {
        bool scoreWindow;
        int32_t clipboardBytes, poolBytes, poolItems;
        long clipboardKB;
    } rows[] = {
        {false, 0, 0, 0, 0},
        {true, 5000, 1000, 6, (5000 + 1000 + 24) / 1024},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scoreWindow);
        if (row.scoreWindow) {
            scoreWindow = CreateWindowExW(0, L"STATIC", L"score", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                          nullptr, nullptr);
            ActiveScoreWindow = scoreWindow;
        } else {
            ActiveScoreWindow = nullptr;
        }
        ClipboardChain.memoryUsed = row.clipboardBytes;
        ClipboardChain.textPool.total = row.poolBytes;
        ClipboardChain.textPool.count = static_cast<uint16_t>(row.poolItems);
        const long scoreKB = row.scoreWindow ? EstimateDocumentSizeKB() : 0;

        std::wstring score, clipboard, freeText;
        int barWidth = -1, fullWidth = -1;
        uint32_t help = 0;
        OnDialog(L"Memory Usage", [&](HWND dialog) {
            // Shift has done its work once the box is up; it is let go here so that Return arrives
            // without it.
            SendKey(VK_SHIFT, true);
            Bring(dialog);
            score = ItemText(dialog, 1710);
            clipboard = ItemText(dialog, 1711);
            freeText = ItemText(dialog, 1712);
            RECT rect;
            GetWindowRect(GetDlgItem(dialog, 1713), &rect);
            barWidth = rect.right - rect.left;
            // The unnumbered frame keeps the bar's full size.
            for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                if (GetDlgCtrlID(child) == 0xFFFF || GetDlgCtrlID(child) == -1) {
                    // The frame's id can come back as 0xFFFF or as -1, so both are accepted. A
                    // client rectangle starts at 0, which makes its right edge the width.
                    GetClientRect(child, &rect);
                    fullWidth = rect.right;
                }
            help = HelpContext;
            SavePicture(dialog, row.scoreWindow ? L"memory-usage-score.png" : L"memory-usage.png");
            PressKeys({VK_RETURN});
        });
        // Shift goes down before the command, and the pump takes the key message from the queue,
        // since a thread's key state follows the messages it has taken.
        SendKey(VK_SHIFT, false);
        Pump(30);
        EXPECT_EQ(ShowAboutBox(), 1);
        EXPECT_EQ(help, 186u);
        EXPECT_EQ(score, L"Score Size = " + std::to_wstring(scoreKB) + L"K");
        EXPECT_EQ(clipboard, L"Clipboard Size = " + std::to_wstring(row.clipboardKB) + L"K");
        long freeKB = -1;
        ASSERT_EQ(swscanf(freeText.c_str(), L"Free Memory = %ldK", &freeKB), 1) << std::string(freeText.begin(), freeText.end());
        EXPECT_GT(freeKB, 0);
        // The bar's share: width + 1 - width x free / (pooled + free).
        ASSERT_GT(fullWidth, 0);
        const long long pooledKB = PooledBufferByteCount() / 1024;
        // With a frame of 200, 100 K pooled and 300 K free the bar is 200 + 1 - 150 = 51 wide;
        // with nothing pooled it is still 1. The product is formed in 64 bits because width times
        // free memory can exceed 32.
        const long long expected = fullWidth + 1 - static_cast<long long>(fullWidth) * freeKB / (pooledKB + freeKB);
        EXPECT_EQ(barWidth, expected);
    }
}

} // namespace

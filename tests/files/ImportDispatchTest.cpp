// The import dispatcher as File > Open and Revert use it: a document imported into a new score
// that owns its file, refused kinds and failed reads with the disk-error box and nothing left
// behind, Revert that replaces the score only when the import stands, and the Please Wait box
// that an import shows, as a user sees it under the display.
#include "PleaseWaitRecorder.h"
#include "XmlImportFixture.h"

#include "../model/OpenScoreFixture.h"
#include "../render/PngWriter.h"
#include "../common/MessagePump.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/Dialogs.h"
#include "dialogs/MessageBoxSeam.h"
#include "files/ScoreFiles.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace {

std::vector<std::wstring> g_boxes;

int WINAPI RecordBox(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    g_boxes.emplace_back(text ? text : L"");
    return IDOK;
}

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const char kSmallScore[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise><part-list>"
    "<score-part id=\"P1\"><part-name>One</part-name></score-part>"
    "<score-part id=\"P2\"><part-name>Two</part-name></score-part></part-list>"
    "<part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions></attributes>"
    "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note></measure></part>"
    "<part id=\"P2\"><measure number=\"1\"><attributes><divisions>1</divisions></attributes>"
    "<note><pitch><step>E</step><octave>4</octave></pitch><duration>4</duration></note></measure></part>"
    "</score-partwise>\n";

// Every staff with reverb 32, pan 64 and no bank select on all eight voices.
void ExpectImportedMidiDefaults()
{
    for (int s = 0; s < CurrentDocument->header.staffCount; ++s) {
        for (int v = 0; v < 8; ++v) {
            const StaffRecord& staff = CurrentStaves[s];
            EXPECT_EQ(staff.reverb[v], 32) << "staff " << s << " voice " << v;
            EXPECT_EQ(staff.pan[v], 64) << "staff " << s << " voice " << v;
            EXPECT_EQ(staff.bankMsb[v], 0) << "staff " << s << " voice " << v;
            EXPECT_EQ(staff.bankLsb[v], 0) << "staff " << s << " voice " << v;
        }
    }
}

class ImportDispatch : public XmlPlatformHeld {
protected:
    void SetUp() override
    {
        OpenScoreFixture::CloseAllDocuments();
        // The score that was current before the import.
        ASSERT_EQ(OpenDocumentSlot(0), 1);
        before_ = CurrentDocumentIndex;
        g_boxes.clear();
        previousBox_ = SetMessageBoxProc(RecordBox);
        // Imports ask for the Please Wait box; a recorder stands in for it (the box's own tests
        // put the real one back).
        previousWait_ = RecordPleaseWaits();
    }
    void TearDown() override
    {
        OpenScoreFixture::CloseAllDocuments();
        SetMessageBoxProc(previousBox_);
        SetPleaseWaitProcs(previousWait_);
    }

    // The import asked for one Please Wait box, "Importing MusicXML File...", and closed it; none
    // before `from` of the record.
    static void ExpectOneImportBox(size_t from = 0)
    {
        const std::vector<RecordedPleaseWait>& boxes = RecordedPleaseWaits();
        ASSERT_EQ(boxes.size(), from + 1);
        EXPECT_EQ(boxes[from].text, 10246u);
        EXPECT_TRUE(boxes[from].closed);
        EXPECT_EQ(PleaseWaitWindow, nullptr);
    }

    // Imports a file as File > Open does; the file object, which the caller keeps on failure.
    // Documents of the test material are imported from a private copy: a score file is opened
    // without sharing, and other test programs read the same documents at the same time.
    CWinFile* Open(const std::wstring& path)
    {
        std::wstring opened = path;
        const std::wstring material = TestDataPath(L"");
        if (path.compare(0, material.size(), material) == 0) {
            const std::vector<uint8_t> bytes = TempFolder::ReadAll(path);
            EXPECT_FALSE(bytes.empty()) << std::string(path.begin(), path.end());
            opened = folder_.WriteFile(path.substr(path.find_last_of(L'\\') + 1).c_str(), bytes);
        }
        CWinFile* file = OpenWinFile(opened.c_str());
        EXPECT_NE(file, nullptr);
        ImportFile(file, 0);
        return file;
    }

    // A failed import: the box with the path and the reason, no new document, the score before
    // it current again; the caller's file object is untouched.
    void ExpectRefused(CWinFile* file, const wchar_t* reason)
    {
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].find(file->GetFilePath()), 0u) << std::string(g_boxes[0].begin(), g_boxes[0].end());
        EXPECT_TRUE(EndsWith(g_boxes[0], reason)) << std::string(g_boxes[0].begin(), g_boxes[0].end());
        EXPECT_EQ(OpenDocumentCount, 1);
        EXPECT_EQ(CurrentDocumentIndex, before_);
        EXPECT_NE(FileStatus, 0);
        delete file;
    }

    uint16_t before_ = 0;
    MessageBoxProc previousBox_ = nullptr;
    PleaseWaitProcs previousWait_ = {};
    TempFolder folder_;
};

TEST_F(ImportDispatch, AMusicXmlDocumentOpensAsANewScore)
{
    CWinFile* file = Open(TestDataPath(L"musicxml/lilypond-suite/41a-MultiParts-Partorder.xml"));
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(FileStatus, 0);
    ASSERT_EQ(OpenDocumentCount, 2);
    EXPECT_NE(CurrentDocumentIndex, before_);
    EXPECT_EQ(CurrentFile, file) << "the new score owns the file object";
    EXPECT_EQ(CurrentDocument->file, file);
    EXPECT_EQ(CurrentDocument->header.staffCount, 4);
    EXPECT_EQ(CurrentDocument->header.modified, 0);
    EXPECT_EQ(CurrentDocument->header.version, kFormatVersion);
    EXPECT_EQ(CurrentSelection->wholeScore, 0) << "the selection is cleared after beaming";
    ExpectImportedMidiDefaults();
    ExpectOneImportBox();
}

// An imported document is beamed on the beat: in 4/4, seven eighths and an eighth rest make a
// group over the first two beats and one over the three notes before the rest.
TEST_F(ImportDispatch, AnImportedDocumentIsBeamedOnTheBeat)
{
    Open(TestDataPath(L"musicxml/lilypond-suite/61h-Lyrics-BeamsMelismata.xml"));
    ASSERT_EQ(FileStatus, 0);
    ASSERT_EQ(OpenDocumentCount, 2);
    for (int m = 1; m < 4; ++m) {
        SCOPED_TRACE(m);
        std::vector<std::pair<uint16_t, int>> groups;
        MeasureNode* node = DocumentMeasure(static_cast<int16_t>(m));
        ASSERT_NE(node, nullptr);
        std::vector<const uint8_t*> notes;
        ForEachLive(node, [&](const uint8_t* r) {
            if (EventKind(r) == KindBeamGroup)
                groups.emplace_back(EventTime(r), 0);
            if (EventKind(r) == KindNote)
                notes.push_back(r);
        });
        for (auto& group : groups) {
            for (const uint8_t* note : notes) {
                const uint8_t* at = FindBeamGroupAtX(static_cast<int16_t>(m), 0, EventX(note), 0);
                if (NoteBeamed(note) && at && EventTime(at) == group.first)
                    ++group.second;
            }
        }
        EXPECT_EQ(groups, (std::vector<std::pair<uint16_t, int>>{{0, 4}, {480, 3}}));
    }
    EXPECT_EQ(CurrentDocument->header.modified, 0);
}

TEST_F(ImportDispatch, RefusedKindsAndFailedReads)
{
    struct Case {
        const char* name;
        std::wstring path;
        const wchar_t* reason;
    } cases[] = {
        {"a compressed document", TestDataPath(L"musicxml/lilypond-suite/90a-Compressed-MusicXML.mxl"),
         L"the file data is invalid."},
        {"UTF-16 with a byte-order mark",
         TestDataPath(L"musicxml/encoding-variants/41a-MultiParts-Partorder.utf16-le-bom.xml"),
         L"the file data is invalid."},
        {"UTF-16 big-endian", TestDataPath(L"musicxml/encoding-variants/41a-MultiParts-Partorder.utf16-be-nobom.xml"),
         L"the file data is invalid."},
        {"a native score signature in a MusicXML name",
         folder_.WriteFile(L"native.xml", {'G', 'X', 'V', 'W', 0, 0, 0, 0}), L"the file data is invalid."},
        {"a document that is not well formed", WriteXml(folder_, L"broken.xml", "<?xml version=\"1.0\"?><score-partwise><part"),
         L"the file data is invalid."},
        {"a document without parts", WriteXml(folder_, L"empty.xml", "<?xml version=\"1.0\"?><score-partwise/>"),
         L"the file data is invalid."},
        {"a missing file", folder_.Path(L"missing.xml"), L"the file data is invalid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_boxes.clear();
        ExpectRefused(Open(c.path), c.reason);
    }
}

TEST_F(ImportDispatch, UnmarkedLittleEndianUtf16Imports)
{
    Open(TestDataPath(L"musicxml/encoding-variants/41a-MultiParts-Partorder.utf16-le-nobom.xml"));
    EXPECT_TRUE(g_boxes.empty());
    ASSERT_EQ(OpenDocumentCount, 2);
    EXPECT_EQ(CurrentDocument->header.staffCount, 4);
}

TEST_F(ImportDispatch, NothingWithoutAFile)
{
    ImportFile(nullptr, 0);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(OpenDocumentCount, 1);
}

TEST_F(ImportDispatch, RevertReplacesTheScoreOnlyWhenTheImportStands)
{
    const std::wstring path = WriteXml(folder_, L"revert.xml", kSmallScore);
    CWinFile* file = Open(path);
    ASSERT_TRUE(g_boxes.empty());
    ASSERT_EQ(CurrentDocument->header.staffCount, 2);
    const uint16_t slot = CurrentDocumentIndex;
    const int16_t measures = static_cast<int16_t>(CurrentDocument->header.measureCount);
    CurrentDocument->header.modified = 1;

    // The file can no longer be read: the score and its file stay as they were.
    WriteXml(folder_, L"revert.xml", "<?xml version=\"1.0\"?><score-partwise><part id=\"P1\"><measure>");
    EXPECT_EQ(RevertScore(), 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_TRUE(EndsWith(g_boxes[0], L"the file data is invalid."));
    EXPECT_EQ(OpenDocumentCount, 2);
    EXPECT_EQ(CurrentDocumentIndex, slot);
    EXPECT_EQ(CurrentFile, file);
    EXPECT_EQ(CurrentDocument->header.staffCount, 2);
    EXPECT_EQ(CurrentDocument->header.measureCount, measures);
    EXPECT_EQ(CurrentDocument->header.modified, 1);
    EXPECT_STREQ(CurrentStaves[1].name, L"Two");

    // Readable again, with one part: the score is replaced in its own slot, with the same file.
    g_boxes.clear();
    std::string one = kSmallScore;
    one.erase(one.find("<score-part id=\"P2\">"), one.find("</part-list>") - one.find("<score-part id=\"P2\">"));
    one.erase(one.find("<part id=\"P2\">"), one.find("</score-partwise>") - one.find("<part id=\"P2\">"));
    WriteXml(folder_, L"revert.xml", one);
    EXPECT_EQ(RevertScore(), 1);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(OpenDocumentCount, 2);
    EXPECT_EQ(CurrentDocumentIndex, slot);
    EXPECT_EQ(CurrentFile, file);
    EXPECT_EQ(CurrentDocument->header.staffCount, 1);
    EXPECT_EQ(CurrentDocument->header.modified, 0);
    ExpectImportedMidiDefaults();
}

// ---------------------------------------------------------------------------
// Please Wait

// What the Please Wait boxes showed while they were up: caption and message of each, caught
// as each box finished WM_INITDIALOG.
struct SeenBox {
    HWND window;
    std::wstring caption, message;
};
std::vector<SeenBox> g_seen;
HHOOK g_hook = nullptr;

LRESULT CALLBACK WatchDialogs(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (message->message == WM_INITDIALOG) {
            wchar_t caption[64] = {}, text[128] = {};
            GetWindowTextW(message->hwnd, caption, 64);
            GetDlgItemTextW(message->hwnd, 1000, text, 128);
            g_seen.push_back({message->hwnd, caption, text});
        }
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

class PleaseWait : public ImportDispatch {
protected:
    void SetUp() override
    {
        ImportDispatch::SetUp();
        SetPleaseWaitProcs({});   // the real box
        g_seen.clear();
        g_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, WatchDialogs, nullptr, GetCurrentThreadId());
        ASSERT_NE(g_hook, nullptr);
    }
    void TearDown() override
    {
        UnhookWindowsHookEx(g_hook);
        ImportDispatch::TearDown();
    }
};

TEST_F(PleaseWait, ShownDuringAMusicXmlImportAndGoneAfter)
{
    Open(TestDataPath(L"musicxml/lilypond-suite/01a-Pitches-Pitches.xml"));
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].caption, L"Please Wait...");
    EXPECT_EQ(g_seen[0].message, L"Importing MusicXML File...");
    EXPECT_FALSE(IsWindow(g_seen[0].window));
    EXPECT_EQ(PleaseWaitWindow, nullptr);
}

TEST_F(PleaseWait, NoBoxForARefusedFile)
{
    delete Open(TestDataPath(L"musicxml/lilypond-suite/90a-Compressed-MusicXML.mxl"));
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(PleaseWait, ASecondBoxKeepsOnlyItsHandle)
{
    ShowPleaseWait(46);
    HWND first = PleaseWaitWindow;
    ASSERT_NE(first, nullptr);
    ShowPleaseWait(0);
    HWND second = PleaseWaitWindow;
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1].message, L"Writing Stavio File.");

    ClosePleaseWait();
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(PleaseWaitWindow, nullptr);
    EXPECT_TRUE(IsWindow(first)) << "the older box is no longer known and stays";
    // Closing the older box does not touch the handle.
    ShowPleaseWait(3);
    HWND third = PleaseWaitWindow;
    SendMessageW(first, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(PleaseWaitWindow, third);
    ClosePleaseWait();
}

TEST_F(PleaseWait, TheBoxAsItLooks)
{
    ShowPleaseWait(46);
    HWND box = PleaseWaitWindow;
    ASSERT_NE(box, nullptr);
    RECT rect{};
    GetWindowRect(box, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    // What the box draws reaches the display a moment later; it is read from
    // the display, so it stands above every other window.
    SetWindowPos(box, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UpdateWindow(box);
    GdiFlush();
    PumpMessages(100);

    // The box's own painting into a bitmap.
    HDC screen = GetDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const auto* pixels = static_cast<const uint32_t*>(bits);

    // The message is written in dark ink in the middle band of the client area.
    RECT client{};
    GetClientRect(box, &client);
    POINT origin{0, 0};
    ClientToScreen(box, &origin);
    const int left = origin.x - rect.left, top = origin.y - rect.top;
    int ink = 0;
    // A busy display may show the drawing late: read it again for up to two seconds.
    for (int attempt = 0; attempt < 40 && ink <= 30; ++attempt) {
        if (attempt > 0) {
            RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            PumpMessages(50);
        }
        PatBlt(memory, 0, 0, width, height, WHITENESS);
        BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
        GdiFlush();
        ink = 0;
        for (int y = top + client.bottom / 4; y < top + client.bottom * 3 / 4; ++y)
            for (int x = left; x < left + client.right; ++x)
                if ((pixels[y * width + x] & 0xFF) < 0x60)
                    ++ink;
    }
    EXPECT_GT(ink, 30) << "the message's text is drawn";

    CreateDirectoryW(L"" STV_IMPORT_PNG_DIR, nullptr);
    WritePng(L"" STV_IMPORT_PNG_DIR L"\\please-wait.png", width, height, pixels, width);
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    ClosePleaseWait();
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The whole test material through the dispatcher

bool RefusalExpected(const std::wstring& name)
{
    // Compressed documents and the UTF-16 forms the file-kind test does not know.
    return EndsWith(name, L".mxl") || EndsWith(name, L".utf16-le-bom.xml") || EndsWith(name, L".utf16-be-nobom.xml");
}

// The suite takes every 8th document (and every one that is refused); STV_XML_SWEEP=all takes
// every document (tools/fuzz-musicxml.sh runs it so).
TEST_F(ImportDispatch, EveryDocumentOfTheTestMaterialImportsOrIsRefusedCleanly)
{
    const char* sweep = std::getenv("STV_XML_SWEEP");
    const size_t stride = sweep && std::string(sweep) == "all" ? 1 : 8;
    int imported = 0, refused = 0, seen = 0;
    for (const wchar_t* folder : {L"musicxml/lilypond-suite", L"musicxml/lilypond-suite-timewise",
                                  L"musicxml/encoding-variants"}) {
        std::vector<std::wstring> names = TestDataFiles(folder, L".xml");
        const std::vector<std::wstring> compressed = TestDataFiles(folder, L".mxl");
        names.insert(names.end(), compressed.begin(), compressed.end());
        for (const std::wstring& name : names) {
            if (seen++ % stride != 0 && !RefusalExpected(name))
                continue;
            SCOPED_TRACE(std::string(name.begin(), name.end()));
            g_boxes.clear();
            const size_t waits = RecordedPleaseWaits().size();
            CWinFile* file = Open(TestDataPath(std::wstring(folder) + L"/" + name));
            if (RefusalExpected(name)) {
                ++refused;
                EXPECT_EQ(RecordedPleaseWaits().size(), waits) << "no box for a refused file";
                ExpectRefused(file, L"the file data is invalid.");
                continue;
            }
            ++imported;
            EXPECT_TRUE(g_boxes.empty());
            ExpectOneImportBox(waits);
            ASSERT_EQ(FileStatus, 0);
            ASSERT_EQ(OpenDocumentCount, 2);
            EXPECT_EQ(CurrentFile, file);
            EXPECT_EQ(CurrentDocument->header.modified, 0);
            ExpectImportedMidiDefaults();
            CloseCurrentDocument();
            SelectDocument(before_);
        }
    }
    EXPECT_GE(imported, int(330 / stride));
    EXPECT_EQ(refused, 3);
    std::printf("%d documents imported, %d refused\n", imported, refused);
}

}  // namespace

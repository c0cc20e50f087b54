// The document store: slots, current references, new-document defaults as the
// bytes a score file would hold, resizing, freeing and the user expressions.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/ByteStream.h"
#include "files/ScoreFiles.h"
#include "frame/Frame.h"
#include "frame/RegistrySeam.h"
#include "model/ScoreModel.h"
#include "OpenScoreFixture.h"
#include "render/Render.h"

namespace {

// Drives the document store through its slots and checks what it leaves behind. Documents live in
// up to sixteen global memory blocks; OpenDocumentSlot fills one and SelectDocument locks it and
// points the Current... references into it, so the tests compare those references after opening,
// selecting and closing. Defaults are checked by writing a record to its file image and reading
// bytes at fixed offsets. User expressions are a separate global table mirrored in the registry.
// Slots, printer settings and expressions outlive a test, which is why the fixtures clear them
// afterwards.
void CloseAllDocuments()
{
    OpenScoreFixture::CloseAllDocuments();
}

class DocumentStore : public ::testing::Test {
protected:
    // Slots are global, so documents left open by an earlier test would shift the slot numbers and
    // counts checked here.
    void SetUp() override { CloseAllDocuments(); }
    void TearDown() override
    {
        CloseAllDocuments();
        // New documents copy this block and its size, so both are cleared together for the tests
        // that follow.
        if (PrinterDeviceMode) {
            GlobalFree(PrinterDeviceMode);
            PrinterDeviceMode = nullptr;
        }
        PrintRecordSize = 0;
    }
};

uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    // Each byte is widened to unsigned before the shift; a byte promoted to int and shifted by 24
    // could run into the sign bit.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

struct ImageField {
    size_t offset;
    int width;        // 1, 2 or 4 bytes
    uint32_t value;
    const char* what;
};

void ExpectFields(const std::vector<uint8_t>& image, const std::vector<ImageField>& rows)
{
    // A width other than 1 or 2 is read as four bytes. Offsets must lie inside the image, so
    // callers assert its size first; EXPECT lets the remaining rows run after a mismatch.
    for (const ImageField& row : rows) {
        uint32_t actual = row.width == 1 ? image[row.offset]
                        : row.width == 2 ? Le16(image, row.offset)
                                         : Le32(image, row.offset);
        EXPECT_EQ(actual, row.value) << row.what << " at offset " << row.offset;
    }
}

TEST_F(DocumentStore, SixteenSlotsThenReuseOfTheCurrentOne)
{
    for (int i = 0; i < kMaxDocuments; ++i) {
        ASSERT_EQ(OpenDocumentSlot(0), 1) << "open " << i;
        EXPECT_EQ(CurrentDocumentIndex, i);
    }
    EXPECT_EQ(OpenDocumentCount, 16);
    EXPECT_EQ(OpenDocumentSlot(0), 0) << "a seventeenth open fails";
    EXPECT_EQ(OpenDocumentCount, 16);
    EXPECT_EQ(CurrentDocumentIndex, 15) << "nothing changes";

    // Marks slot 7 in three places, so that the zeros read after the reopen prove that the slot
    // was built anew and not just selected again.
    SelectDocument(7);
    CurrentDocument->header.staffCount = 3;
    CurrentDocument->header.modified = 1;
    CurrentStaves[0].name[0] = L'V';
    ASSERT_EQ(OpenDocumentSlot(1), 1) << "reusing the current slot succeeds";
    EXPECT_EQ(OpenDocumentCount, 16);
    EXPECT_EQ(CurrentDocumentIndex, 7);
    EXPECT_EQ(CurrentDocument->header.staffCount, 0);
    EXPECT_EQ(CurrentDocument->header.modified, 0);
    EXPECT_EQ(CurrentStaves[0].name[0], 0);
    EXPECT_EQ(memcmp(CurrentStaves[0].chunkId, "TK00", 4), 0);
}

TEST_F(DocumentStore, AnEmptiedSlotIsTakenAgainFirst)
{
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(OpenDocumentSlot(0), 1);
    // Closing slot 1 leaves 0, 2 and 3 open. The next open fills the gap at 1 rather than going on
    // to slot 4.
    SelectDocument(1);
    CloseCurrentDocument();
    EXPECT_EQ(CurrentDocumentIndex, 0) << "the lowest open slot becomes current";
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    EXPECT_EQ(CurrentDocumentIndex, 1);
    EXPECT_EQ(OpenDocumentCount, 4);
}

TEST_F(DocumentStore, ClosingSlotZeroOfZeroAndThreeMakesThreeCurrent)
{
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(OpenDocumentSlot(0), 1);
    // Leaves only 0 and 3 open, so after slot 0 goes the search for a successor has to pass two
    // empty slots.
    for (uint16_t slot : {1, 2}) {
        SelectDocument(slot);
        CloseCurrentDocument();
    }
    SelectDocument(0);
    CloseCurrentDocument();
    EXPECT_EQ(CurrentDocumentIndex, 3);
    EXPECT_EQ(OpenDocumentCount, 1);
    ASSERT_NE(CurrentDocument, nullptr);
    EXPECT_EQ(CurrentView, &CurrentDocument->view);

    CloseCurrentDocument();
    EXPECT_EQ(OpenDocumentCount, 0);
    // With the last document gone there is nothing to point at, so the index turns to kNone16 and
    // the references to null.
    EXPECT_EQ(CurrentDocumentIndex, kNone16);
    EXPECT_EQ(CurrentDocument, nullptr);
    EXPECT_EQ(CurrentStaves, nullptr);
    EXPECT_EQ(CurrentSelection, nullptr);
    EXPECT_EQ(CurrentUndo, nullptr);
    EXPECT_EQ(CurrentSettings, nullptr);
    EXPECT_EQ(CurrentView, nullptr);
    EXPECT_EQ(CurrentTextPool, nullptr);
    EXPECT_EQ(CurrentColors, nullptr);
    EXPECT_EQ(CurrentFileSlot, nullptr);

    CloseCurrentDocument();   // nothing open: nothing happens
    EXPECT_EQ(OpenDocumentCount, 0);
}

TEST_F(DocumentStore, ADocumentThatCannotBeLockedLeavesNoReferenceIntoTheOldOne)
{
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    ASSERT_EQ(CurrentDocumentIndex, 1);
    // A block whose memory was discarded cannot be locked.
    HGLOBAL discarded = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 64);
    ASSERT_NE(discarded, nullptr);
    // Discarding keeps the handle but drops the memory, so GlobalLock returns null, which the
    // asserts confirm before the handle is used.
    discarded = GlobalDiscard(discarded);
    ASSERT_NE(discarded, nullptr);
    ASSERT_EQ(GlobalLock(discarded), nullptr);
    HGLOBAL kept = DocumentSlots[0];
    DocumentSlots[0] = discarded;

    // Document 1 was current until now. After the failed lock its references must be gone too, or
    // callers would go on editing a document that the index no longer names.
    SelectDocument(0);
    EXPECT_EQ(CurrentDocumentIndex, kNone16);
    EXPECT_EQ(CurrentDocument, nullptr);
    EXPECT_EQ(CurrentStaves, nullptr);
    EXPECT_EQ(CurrentView, nullptr);
    EXPECT_EQ(CurrentTextPool, nullptr);
    EXPECT_EQ(CurrentFileSlot, nullptr);

    // The slot gets its own handle back before the discarded one is freed, so that TearDown closes
    // a real document.
    DocumentSlots[0] = kept;
    GlobalFree(discarded);
    SelectDocument(1);
    ASSERT_NE(CurrentDocument, nullptr);
    EXPECT_EQ(CurrentDocumentIndex, 1);
    EXPECT_EQ(CurrentView, &CurrentDocument->view);
}

TEST_F(DocumentStore, NewDocumentHeaderImage)
{
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    std::vector<uint8_t> image;
    ByteWriter out(image);
    ASSERT_TRUE(WriteScoreHeaderImage(out, CurrentDocument->header));
    ASSERT_EQ(image.size(), kScoreHeaderImageSize);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "SCOW");

    // The offsets are those of the 196-byte file image, not of the struct in memory. The pointer
    // slots are four bytes wide and read 0 here. The template's measure length follows from its
    // metre: 4 beats of 240 ticks make 960.
    ExpectFields(image, {
        {4, 4, 196, "header size"},
        {8, 1, 0, "score title"},
        {40, 2, 0x420, "format version"},
        {44, 2, 240, "ticks per quarter"},
        {46, 2, 0, "systems"},
        {48, 2, 0, "pages"},
        {50, 1, 0, "staves"},
        {51, 1, 0, "rows"},
        {52, 2, 0, "measures"},
        {59, 1, 1, "third further numbering option"},
        {61, 1, 1, "flags"},
        {62, 1, 0, "modified"},
        {63, 1, PreferenceRestMask, "rest mask from the preferences"},
        {64, 4, 0, "system head pointer slot"},
        {92, 4, 0, "system head entry pointer slot"},
        {96, 4, 0, "page head pointer slot"},
        {128, 4, 0, "first measure pointer slot"},
        {132, 2, 2, "template event-area capacity"},
        {134, 2, 100, "template tempo"},
        {136, 1, 0, "template byte 136"},
        {138, 2, 240, "template beat length"},
        {140, 2, 960, "template measure length"},
        {142, 1, 4, "template beats"},
        {143, 1, 4, "template beat value"},
        {158, 2, 200, "template width weight"},
        {188, 2, 0xFFFF, "end marker of measure -1"},
        {190, 4, 0, "print record pointer slot"},
        {194, 2, 100, "print scale"},
    });

    // Reading the image and writing it again has to give the same bytes; comparing images rather
    // than structs leaves out padding.
    ScoreHeader back{};
    ByteReader in(image.data(), image.size());
    ASSERT_TRUE(ReadScoreHeaderImage(in, &back));
    EXPECT_EQ(in.Remaining(), 0u);
    std::vector<uint8_t> again;
    ByteWriter out2(again);
    WriteScoreHeaderImage(out2, back);
    EXPECT_EQ(again, image) << "the image reads back to the same record";

    // One byte short of the 196. The odd version number, unlike the 0x420 in the image, shows
    // whether the reader wrote into the record before it failed.
    ByteReader shortImage(image.data(), 195);
    back.version = 0x1234;
    EXPECT_FALSE(ReadScoreHeaderImage(shortImage, &back));
    EXPECT_EQ(back.version, 0x1234) << "a cut image stores nothing";
}

TEST_F(DocumentStore, NewDocumentStaffTable)
{
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    for (int staff = 0; staff < kMaxStaves; ++staff) {
        std::vector<uint8_t> image;
        ByteWriter out(image);
        ASSERT_TRUE(WriteStaffRecordImage(out, CurrentStaves[staff]));
        ASSERT_EQ(image.size(), 2158u);
        char id[5];
        snprintf(id, sizeof id, "TK%02d", staff);
        EXPECT_EQ(std::string(image.begin(), image.begin() + 4), id);
        EXPECT_EQ(Le32(image, 4), 2158u) << id;
        EXPECT_EQ(image[2057], 0) << id << " has no rows yet";
        EXPECT_EQ(image[2142], 0xFF) << id << " drum map -1";
        EXPECT_EQ(Le16(image, 2148), PreferenceTablature.strings) << id;
        EXPECT_EQ(image[2150], PreferenceTablature.pitch[0]) << id;
        EXPECT_EQ(image[2069], staff == 1 ? 1 : 0) << id << " second-row clef";
    }
    // The table has one record more than kMaxStaves. It gets none of the defaults checked here:
    // its length is 0 instead of 2158 and its drum map 0 instead of -1.
    const StaffRecord& spare = CurrentStaves[kMaxStaves];
    EXPECT_EQ(spare.length, 0u) << "the 65th record stays zero";
    EXPECT_EQ(spare.drumMap, 0);
}

TEST_F(DocumentStore, NewDocumentSettingsAndViewDefaults)
{
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    std::vector<uint8_t> image;
    ByteWriter out(image);
    ASSERT_TRUE(WriteScoreSettingsImage(out, *CurrentSettings));
    ASSERT_EQ(image.size(), 21244u);

    // Text items take 1056 bytes each from the start of the image, so header 1, item 10, begins at
    // 10560 and footer 1, item 12, at 12672.
    const size_t header1 = 10 * 1056;
    const size_t footer1 = 12 * 1056;
    // Within an item, 16 is the justification, 20 the top or bottom place, 21 the flip and 32 the
    // start of the text in 16-bit characters; the zero at 36 ends the header's two.
    ExpectFields(image, {
        {header1 + 16, 2, 2, "header 1 right-justified"},
        {header1 + 21, 1, 1, "header 1 flips"},
        {header1 + 20, 1, 0, "header 1 at the top"},
        {header1 + 32, 2, '#', "header 1 text"},
        {header1 + 34, 2, 'P', "header 1 text"},
        {header1 + 36, 2, 0, "header 1 text end"},
        {footer1 + 16, 2, 2, "footer 1 right-justified"},
        {footer1 + 21, 1, 1, "footer 1 flips"},
        {footer1 + 20, 1, 1, "footer 1 at the bottom"},
        {footer1 + 32, 2, 0, "footer 1 empty"},
        {21190, 2, 7, "beam stem length"},
        {21192, 2, 100, "beam thickness"},
        {21196, 2, 3, "vertical tie offset"},
        {21198, 2, 80, "compressed rest width"},
        {21202, 2, 2, "measure spacing"},
        {21208, 2, 2, "measure spacing"},
        {21222, 1, 31, "softest velocity range"},
        {21229, 1, 115, "loudest velocity range"},
        {21230, 1, 40, "dynamic change"},
        {21231, 1, 0x40, "playback switches"},
        {21232, 1, 40, "accent velocity"},
        {21233, 1, 20, "articulation velocity"},
        {21234, 1, 95, "duration percent"},
        {21236, 1, 50, "duration percent"},
        {21237, 1, 0xFF, "humanize off"},
    });
    for (int item = kHeader1Item; item <= kFooter2Item; ++item) {
        EXPECT_GT(CurrentSettings->items[item].lineHeight, 0) << "item " << item << " measured";
        EXPECT_GT(CurrentSettings->items[item].baseline, 0) << "item " << item << " measured";
    }

    EXPECT_EQ(CurrentView->zoom, 0xFFFF);
    EXPECT_EQ(CurrentView->previousZoom, 0xFFFF);
    EXPECT_EQ(CurrentView->chosenPercent, 200);
    EXPECT_EQ(CurrentView->newMeter[0], 4);
    EXPECT_EQ(CurrentView->newMeter[1], 4);
    EXPECT_EQ(CurrentView->caretNote[2], 6);
    EXPECT_EQ(CurrentView->textSize, DefaultTextSize);
    EXPECT_EQ(CurrentView->caretPixel[0], -1000);
    EXPECT_EQ(ScreenScale.factorX, 72) << "zoom 100 applied on selection";

    std::vector<uint8_t> colours;
    ByteWriter colourOut(colours);
    ASSERT_TRUE(WriteColorSettingsImage(colourOut, *CurrentColors));
    ASSERT_EQ(colours.size(), 142u);
    EXPECT_EQ(std::vector<uint8_t>(colours.begin(), colours.begin() + 7),
              (std::vector<uint8_t>{0x08, 0x40, 0x10, 0x02, 0x00, 0x01, 0x00}));
    // RGB puts red in the lowest byte, so red is stored as FF 00 00 00. The last four-byte entry
    // ends at 138 + 4 = 142, the image's size.
    ExpectFields(colours, {
        {78, 4, 0x000000, "black"},
        {82, 4, 0xFFFFFF, "white"},
        {86, 4, 0xC0C0C0, "light grey"},
        {90, 4, 0x7F7F7F, "grey"},
        {94, 4, RGB(0xFF, 0, 0xFF), "magenta"},
        {98, 4, RGB(0x7F, 0, 0x7F), "dark magenta"},
        {134, 4, RGB(0xFF, 0, 0), "red"},
        {138, 4, RGB(0x7F, 0, 0), "maroon"},
    });
}

TEST_F(DocumentStore, PrintRecordIsCopiedAndKeepsItsOwnSize)
{
    // With 220 bytes the fill i + 1 stays within a byte and is nonzero throughout, so copied bytes
    // can be told from zero fill.
    const int16_t kSmall = 220;
    PrinterDeviceMode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kSmall);
    ASSERT_NE(PrinterDeviceMode, nullptr);
    auto* mode = static_cast<uint8_t*>(GlobalLock(PrinterDeviceMode));
    for (int i = 0; i < kSmall; ++i)
        mode[i] = uint8_t(i + 1);
    GlobalUnlock(PrinterDeviceMode);
    PrintRecordSize = kSmall;

    ASSERT_EQ(OpenDocumentSlot(0), 1);
    auto* record = reinterpret_cast<uint8_t*>(CurrentDocument->header.printRecord);
    ASSERT_EQ(record, reinterpret_cast<uint8_t*>(DocumentPrintRecord(CurrentDocument)));
    EXPECT_EQ(CurrentDocument->printRecordSize, kSmall);
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[219], 220);
    // The source holds 85 and 86 here, which would read as 22101, so the 100 does not come from
    // the copied bytes but is written over them.
    EXPECT_EQ(record[84] | record[85] << 8, 100) << "scale forced to 100";
    EXPECT_EQ(CurrentDocument->header.printScale, 100);

    // Growing from 220 to 400 bytes needs a larger block; the modified flag serves as a mark that
    // the content came along.
    PrintRecordSize = 400;
    CurrentDocument->header.modified = 1;
    ResizeDocument();
    ASSERT_NE(CurrentDocument, nullptr);
    EXPECT_EQ(CurrentDocumentIndex, 0);
    EXPECT_EQ(CurrentDocument->printRecordSize, 400);
    EXPECT_EQ(CurrentDocument->header.modified, 1) << "the document survives the resize";
    // Fetched again, because the resize may have moved the block and left the old pointer behind.
    record = reinterpret_cast<uint8_t*>(CurrentDocument->header.printRecord);
    ASSERT_EQ(record, reinterpret_cast<uint8_t*>(DocumentPrintRecord(CurrentDocument)));
    EXPECT_EQ(record[219], 220) << "the old record is kept";
    for (int i = 220; i < 400; ++i)
        ASSERT_EQ(record[i], 0) << "growth is zero-filled at " << i;
    EXPECT_EQ(CurrentView, &CurrentDocument->view);
}

// A heap node list of `count` nodes of the given size, first field the link.
template <typename Node>
Node* MakeList(int count, int32_t size)
{
    // Each node is put in front of the list, so the last one made is the head and a count of 0
    // gives null. size may exceed sizeof(Node) to leave room for data after the node.
    Node* first = nullptr;
    for (int i = 0; i < count; ++i) {
        auto* node = static_cast<Node*>(AllocHeapBlock(size));
        node->next = first;
        first = node;
    }
    return first;
}

int ReleaseCalls = 0;
// The release callback is a plain function pointer, so the calls are counted in a global.
void CountRelease(SelectionRecord*) { ++ReleaseCalls; }

TEST_F(DocumentStore, FreeDocumentBuffersEmptiesTheScore)
{
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    ScoreHeader& header = CurrentDocument->header;
    // The nodes have to come from AllocHeapBlock, as FreeDocumentBuffers frees them. They hang on
    // head records inside the header, which themselves stay.
    header.measureHead.node.next = MakeList<MeasureNode>(3, sizeof(MeasureNode) + 2);
    header.systemHead.next = MakeList<SystemNode>(2, sizeof(SystemNode) + 30);
    header.pageHead.next = MakeList<PageNode>(1, sizeof(PageNode));
    header.measureCount = 3;
    header.systemCount = 2;
    header.pageCount = 1;
    header.staffCount = 1;
    header.rowCount = 1;
    header.soloCount = 1;
    header.version = 0x300;
    header.scoreTitle[0] = 'X';
    header.numbering[1] = 5;
    CurrentTextPool->count = 1;
    CurrentTextPool->items = static_cast<uint8_t*>(AllocHeapBlock(16));
    CurrentStaves[0].name[0] = L'P';
    CurrentStaves[0].flags = 1;
    CurrentSelection->rangeCount = 2;
    CurrentView->caretMeasure = 2;
    CurrentView->currentVoice = 3;
    CurrentSettings->items[kTitleItem].text[0] = L'T';
    CurrentSettings->items[kCopyrightItem].text[0] = L'C';
    CurrentUndo->holdsUndo = 1;
    CurrentUndo->savedSelection.releaseCallback = CountRelease;
    ReleaseCalls = 0;

    // Empties the document in place: the slot stays open, so header and the Current... pointers
    // can still be read below.
    FreeDocumentBuffers();

    EXPECT_EQ(ReleaseCalls, 1);
    EXPECT_EQ(CurrentUndo->holdsUndo, 0);
    EXPECT_EQ(header.measureHead.node.next, nullptr);
    EXPECT_EQ(header.systemHead.next, nullptr);
    EXPECT_EQ(header.pageHead.next, nullptr);
    EXPECT_EQ(header.measureCount + header.systemCount + header.pageCount, 0);
    EXPECT_EQ(header.staffCount + header.rowCount + header.soloCount, 0);
    EXPECT_EQ(header.version, 0x420);
    EXPECT_EQ(header.scoreTitle[0], 0);
    EXPECT_EQ(header.numbering[1], 0);
    EXPECT_EQ(CurrentTextPool->count, 0);
    EXPECT_EQ(CurrentTextPool->items, nullptr);
    EXPECT_EQ(CurrentStaves[0].name[0], 0);
    EXPECT_EQ(CurrentStaves[0].flags, 0);
    EXPECT_EQ(CurrentSelection->rangeCount, 0);
    EXPECT_EQ(CurrentView->caretMeasure, 0);
    EXPECT_EQ(CurrentView->currentVoice, 0);
    EXPECT_EQ(CurrentSettings->items[kTitleItem].text[0], 0);
    EXPECT_EQ(CurrentSettings->items[kCopyrightItem].text[0], 0);
    EXPECT_EQ(CurrentSettings->items[kHeader1Item].text[0], L'#') << "other texts stay";
}

TEST_F(DocumentStore, HeapBlocksRefuseSizesBelowOne)
{
    EXPECT_EQ(AllocHeapBlock(0), nullptr);
    EXPECT_EQ(AllocHeapBlock(-5), nullptr);
    void* block = AllocHeapBlock(64);
    ASSERT_NE(block, nullptr);
    FreeHeapBlock(block);
    LowMemoryThreshold = 0;
    LowMemoryFlag = 0;
    EXPECT_EQ(CheckLowMemory(), 1) << "a threshold of 0 never reports shortage";
    EXPECT_EQ(LowMemoryFlag, 0);
    EXPECT_EQ(HasFreeMemory(0), 1);
}

TEST_F(DocumentStore, ActivateByPathIgnoresLetterCase)
{
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    ASSERT_EQ(OpenDocumentSlot(0), 1);
    *CurrentFileSlot = OpenWinFile(L"C:\\Scores\\Sonata.stv");
    // The path belongs to document 1. Documents 0 and 2 have no file, so the search has to get
    // past empty file slots.
    ASSERT_NE(*CurrentFileSlot, nullptr);
    ASSERT_EQ(OpenDocumentSlot(0), 1);   // an untitled third document

    EXPECT_EQ(ActivateDocumentByPath(L"C:\\Scores\\Sonata.stv"), 1);
    EXPECT_EQ(ActivateDocumentByPath(L"c:\\scores\\SONATA.STV"), 1)
        << "one file must not open in a second window";
    EXPECT_EQ(ActivateDocumentByPath(L"C:\\Scores\\Sonata2.stv"), 0);
    EXPECT_EQ(CurrentDocumentIndex, 2) << "the current document does not change";

    SelectDocument(1);
    CloseCurrentDocument();   // destroys the file object with the document
    EXPECT_EQ(ActivateDocumentByPath(L"C:\\Scores\\Sonata.stv"), 0);
}

class UserExpressions : public ::testing::Test {
protected:
    // The table and its count are global and are cleared on both sides of a test; the registry
    // entries persist beyond the process, so TearDown deletes them too.
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        Reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Wexa\\Stavio\\5.0\\Expressions");
    }
    static void Reset()
    {
        if (UserExpressionTable)
            GlobalFree(UserExpressionTable);
        UserExpressionTable = nullptr;
        UserExpressionCount = 0;
    }
    static UserExpression Make(const wchar_t* text, uint16_t size, uint16_t style)
    {
        UserExpression e{};
        e.size = size;
        e.style = style;
        wcsncpy(e.text, text, 63);
        return e;
    }
};

TEST_F(UserExpressions, AppendsAndStoresInThePreferences)
{
    const UserExpression expressions[] = {Make(L"cresc.", 12, 3), Make(L"Largo", 16, 1),
                                          Make(L"a tempo", 12, 3)};
    for (const UserExpression& e : expressions)
        ASSERT_EQ(AddUserExpression(&e), 1);
    ASSERT_EQ(UserExpressionCount, 3);
    // The table is a moveable block, so its entries are read only between GlobalLock and
    // GlobalUnlock.
    auto* table = static_cast<UserExpression*>(GlobalLock(UserExpressionTable));
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table[0].text, L"cresc.");
    EXPECT_STREQ(table[1].text, L"Largo");
    EXPECT_EQ(table[1].size, 16);
    EXPECT_STREQ(table[2].text, L"a tempo");
    GlobalUnlock(UserExpressionTable);

    wchar_t text[80] = L"";
    DWORD bytes = sizeof text;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Wexa\\Stavio\\5.0\\Expressions\\1", L"Text",
                           RRF_RT_REG_SZ, nullptr, text, &bytes), ERROR_SUCCESS);
    EXPECT_STREQ(text, L"Largo");
    DWORD size = 0;
    // RegGetValueW overwrites the size with the count of bytes it stored, so it is set anew for
    // the second read.
    bytes = sizeof size;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Wexa\\Stavio\\5.0\\Expressions\\1", L"Size",
                           RRF_RT_REG_DWORD, nullptr, &size, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(size, 16u);
}

// The registry refusing the write of one value name.
const wchar_t* g_refusedValue = nullptr;
LSTATUS APIENTRY RefusingWrite(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    // name may be null for a key's default value and is tested before wcscmp. Other writes go on
    // to the real registry.
    if (g_refusedValue && name && wcscmp(name, g_refusedValue) == 0)
        return ERROR_ACCESS_DENIED;
    return RegSetValueExW(key, name, reserved, type, data, size);
}

TEST_F(UserExpressions, AnExpressionIsStoredOnlyWhenEveryValueIsWritten)
{
    const UserExpression e = Make(L"rit.", 12, 2);
    const struct {
        // Each of the four values is refused once; the null row lets them pass and expects
        // success.
        const wchar_t* refused;
        int result;
    } rows[] = {{L"Text", 0}, {L"Font", 0}, {L"Size", 0}, {L"Style", 0}, {nullptr, 1}};
    const RegistryWriteProc previous = SetRegistryWriteProc(RefusingWrite);
    for (const auto& row : rows) {
        g_refusedValue = row.refused;
        EXPECT_EQ(SaveExpressions(4, &e), row.result) << (row.refused ? row.refused : L"none refused");
        // Index 4 makes five entries. The count grows once the key exists, even if a value is then
        // refused.
        EXPECT_EQ(UserExpressionCount, 5) << "the key was made: the list reaches the index";
    }
    SetRegistryWriteProc(previous);
    g_refusedValue = nullptr;
    EXPECT_EQ(SaveExpressions(256, &e), 0);
}

TEST_F(UserExpressions, AFullTableRefusesWithoutChange)
{
    // The full table is made in one allocation; 256 calls of AddUserExpression would also write
    // 256 keys to the registry.
    UserExpressionTable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 256 * sizeof(UserExpression));
    ASSERT_NE(UserExpressionTable, nullptr);
    UserExpressionCount = 256;
    HGLOBAL before = UserExpressionTable;
    const UserExpression extra = Make(L"one too many", 12, 0);
    EXPECT_EQ(AddUserExpression(&extra), 0);
    EXPECT_EQ(UserExpressionCount, 256);
    EXPECT_EQ(UserExpressionTable, before);
    EXPECT_EQ(GlobalSize(UserExpressionTable), 256 * sizeof(UserExpression));
    HKEY key;
    // The next free index would be 256, so a key of that name would mean the registry was written
    // although the table was full.
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Wexa\\Stavio\\5.0\\Expressions\\256", 0,
                            KEY_READ, &key), ERROR_SUCCESS);
}

} // namespace

// Lyrics typed under the notes as a user types them: the lyric editor opened
// at a note, syllables stored with real keys (Space, minus, Tab, Backspace),
// the editor moving on from note to note and measure to measure, hyphens and
// extenders, the stored events byte for byte, saved, read back and drawn; and
// a syllable that cannot be stored left as it was.

#include "TextEditFixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "../files/TempFolder.h"
#include "../render/DibCanvas.h"
#include "editing/Editing.h"
#include "files/ScoreFiles.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"
#include "render/ScoreWindowParts.h"

namespace {

struct Syllable {
    int16_t measure;
    int16_t x;
    std::u16string text;
    uint8_t flags;
    std::vector<uint8_t> bytes;
};

std::vector<Syllable> Syllables(int line = 0)
{
    std::vector<Syllable> found;
    int16_t index = 0;
    for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next, ++index)
        ForEachLive(m, [&](uint8_t* r) {
            if (EventKind(r) != KindLyric || EventVoice(r) != line || EventStaffRowByte(r) != 0)
                return;
            Syllable s{index, EventX(r), u"", r[6], std::vector<uint8_t>(r, r + EventLength(r))};
            for (int at = kLyricText; at + 1 < EventLength(r) && EvU16(r, at); at += 2)
                s.text += static_cast<char16_t>(EvU16(r, at));
            found.push_back(s);
        });
    std::stable_sort(found.begin(), found.end(), [](const Syllable& a, const Syllable& b) {
        return a.measure != b.measure ? a.measure < b.measure : a.x < b.x;
    });
    return found;
}

std::vector<std::u16string> Texts(const std::vector<Syllable>& syllables)
{
    std::vector<std::u16string> texts;
    for (const Syllable& s : syllables)
        texts.push_back(s.text);
    return texts;
}

// Note n of staff 0, row 0 in a measure.
uint8_t* Note(int16_t measure, int n)
{
    int seen = 0;
    return FindLive(DocumentMeasure(measure), [&](uint8_t* r) {
        return EventKind(r) == KindNote && EventStaffRowByte(r) == 0 && !(r[6] & kNoteChordMember) && seen++ == n;
    });
}

int16_t NoteX(int16_t measure, int n)
{
    const uint8_t* note = Note(measure, n);
    return note ? EventX(note) : -1;
}

class LyricEntry : public TextEditFixture {
protected:
    void SetUp() override
    {
        TextEditFixture::SetUp();
        LowMemoryFlag = 0;
        CurrentToolKind = 7;
        UpdateToolCursor(3);
        ASSERT_EQ(CurrentView->tool, '1');
        CurrentView->lyricLine = 0;
        CurrentSettings->lyricStyle = {kTestTimes, 12, 0, 0, 0};
        // Notes 2 and 3 of the first measure are tied.
        Note(0, 2)[6] |= kNoteTieStarts;
        Note(0, 3)[6] |= kNoteTieEnds;
        SetForegroundWindow(frame_);
        dc_ = score_window::PaneContext(pane_);
    }
    void TearDown() override
    {
        score_window::ReleasePaneContext(pane_, dc_);
        LowMemoryFlag = 0;
        TextEditFixture::TearDown();
    }

    HWND Editor() const { return LyricEditorWindow; }
    std::u16string EditorText() { return Editor() ? ParseLayout(*Snapshot(Editor())).text : u"<no editor>"; }
    void Start(int16_t measure, int n)
    {
        StartLyricEntry(dc_, Note(measure, n));
        ASSERT_NE(Editor(), nullptr);
        ASSERT_EQ(GetFocus(), Editor());
    }
    // The editor's left edge in page pixels.
    int EditorLeft() const
    {
        RECT rect;
        GetWindowRect(Editor(), &rect);
        MapWindowPoints(nullptr, pane_, reinterpret_cast<POINT*>(&rect), 2);
        return rect.left + CurrentView->windowOrigin[0];
    }
    int ContentX(int16_t measure) const
    {
        const MeasureNode* node = DocumentMeasure(measure);
        return ClampScrollOffset(node->attr.position) + node->attr.leftOffset;
    }

    HDC dc_ = nullptr;
};

TEST_F(LyricEntry, AVerseTypedIsStoredSavedReadAndDrawn)
{
    Start(0, 0);
    EXPECT_EQ(GetDlgCtrlID(Editor()), 49);
    // "Twin-kle twin-kle lit-tle star" over the first notes; the tied note 3
    // is passed over.
    Type(L"Twin");
    Press(VK_OEM_MINUS);
    Type(L"kle");
    Press(VK_SPACE);
    Type(L"star");
    // For people: a syllable being typed under its note.
    RedrawWindow(score_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Capture(score_)->SavePng(L"lyric-entry-editing.png");
    Press(VK_SPACE);
    EXPECT_EQ(EditorText(), u"");
    EndTextEntry();
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(CurrentView->textEditor, nullptr);

    const auto syllables = Syllables();
    ASSERT_EQ(Texts(syllables), (std::vector<std::u16string>{u"Twin", u"-", u"kle", u"star", u""}));
    EXPECT_EQ(syllables[0].x, NoteX(0, 0));
    EXPECT_EQ(syllables[1].x, (NoteX(0, 0) + NoteX(0, 1)) / 2);
    EXPECT_EQ(syllables[2].x, NoteX(0, 1));
    EXPECT_EQ(syllables[3].x, NoteX(0, 2));
    EXPECT_EQ(syllables[4].measure, 1) << "the tied-to note is passed over";
    EXPECT_EQ(syllables[4].x, NoteX(1, 0));

    // Byte for byte: time, kind with the line, length, staff and row, flags,
    // x, the lyric font, the text and its NUL.
    const std::vector<uint8_t>& twin = syllables[0].bytes;
    ASSERT_EQ(twin.size(), 26u + 2 * 4);
    EXPECT_EQ(EvU16(twin.data(), 0), XToMeasureTime(NoteX(0, 0), 0, 1)) << "the time of its x";
    EXPECT_EQ(twin[2], KindLyric | 0);
    EXPECT_EQ(twin[3], 34);
    EXPECT_EQ(twin[4], 0);
    EXPECT_EQ(twin[6], 0);
    EXPECT_EQ(twin[7], 0);
    EXPECT_EQ(EvI16(twin.data(), 10), NoteX(0, 0));
    EXPECT_EQ(EvU16(twin.data(), 12), kTestTimes);
    EXPECT_EQ(EvU16(twin.data(), 14), 12);
    EXPECT_EQ(EvU16(twin.data(), 16), 0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(twin.data() + 20), 5), std::u16string(u"Twin\0", 5));
    EXPECT_EQ(syllables[1].bytes.size(), 24u) << "a hyphen syllable";
    EXPECT_EQ(syllables[3].flags, 4) << "under a tie start";

    // Drawn on the page under the notes.
    RedrawWindow(pane_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    auto drawn = Capture(score_);
    drawn->SavePng(L"lyric-entry-verse.png");
    {
        // The syllables are what the page gains: drawn without them it has less ink.
        for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next)
            ForEachLive(m, [](uint8_t* r) {
                if (EventKind(r) == KindLyric)
                    MarkEventDeleted(r);
            });
        auto bare = Reference(score_);
        EXPECT_GT(drawn->CountInk(), bare->CountInk() + 50);
        for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next) {
            uint8_t* area = MeasureEvents(m);
            for (size_t at = 0, n; (n = EventRecordAt(area, m->attr.capacity, at)) != 0; at += n)
                if (EventKind(area + at) == KindLyric)
                    area[at + 7] &= static_cast<uint8_t>(~kEventDeleted);
        }
    }

    // Saved and read back, every syllable as it was.
    TempFolder folder;
    const std::wstring path = folder.Path(L"verse.stv");
    delete *CurrentFileSlot;
    *CurrentFileSlot = OpenWinFile(path.c_str());
    CurrentFile = *CurrentFileSlot;
    ASSERT_EQ(WriteScoreFile(1), 1);
    CWinFile* file = OpenWinFile(path.c_str());
    ASSERT_EQ(ReadScoreFile(file, 0, 0), 1);
    const auto read = Syllables();
    ASSERT_EQ(read.size(), syllables.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].measure, syllables[i].measure) << i;
        EXPECT_EQ(read[i].bytes, syllables[i].bytes) << i;
    }
}

TEST_F(LyricEntry, SpaceShiftSpaceAndTheEndOfTheScore)
{
    // Shift+Space stops at the tied-to note.
    Start(0, 2);
    Type(L"a");
    Press(VK_SPACE, {VK_SHIFT});
    Type(L"b");
    EndTextEntry();
    auto syllables = Syllables();
    ASSERT_EQ(Texts(syllables), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(syllables[1].x, NoteX(0, 3));

    // On the last note Space beeps and opens the editor on the same note's
    // syllable again.
    const int16_t last = static_cast<int16_t>(CurrentDocument->header.measureCount - 1);
    Start(last, 3);
    Type(L"end");
    Press(VK_SPACE);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(EditorText(), u"end");
    EndTextEntry();
    syllables = Syllables();
    ASSERT_EQ(syllables.size(), 3u);
    EXPECT_EQ(syllables[2].text, u"end");
    EXPECT_EQ(syllables[2].measure, last);
    EXPECT_EQ(syllables[2].x, NoteX(last, 3));
}

TEST_F(LyricEntry, AHyphenBetweenMeasuresGoesWhereTheMidpointIs)
{
    struct Case {
        const char* name;
        int from;            // note of measure 0 the first syllable is typed under
        uint16_t timeWidth;  // of measure 0; 0 as laid out
        int16_t measure;     // that holds the hyphen
    };
    const uint16_t laidOut = DocumentMeasure(0)->attr.timeWidth;
    for (const Case c : {Case{"from the last note", 3, 0, 1}, Case{"from the tie start", 2, 0, 1},
                         Case{"over a wider first measure", 3, 400, 0}}) {
        DocumentMeasure(0)->attr.timeWidth = c.timeWidth ? c.timeWidth : laidOut;
        for (MeasureNode* m = CurrentDocument->header.measureHead.node.next; m; m = m->next)
            ForEachLive(m, [](uint8_t* r) {
                if (EventKind(r) == KindLyric)
                    MarkEventDeleted(r);
            });
        Start(0, c.from);
        Type(L"ab");
        Press(VK_OEM_MINUS);   // the tie end is passed over: on to the next measure
        Type(L"cd");
        EndTextEntry();
        const int previousX = NoteX(0, c.from), newX = NoteX(1, 0);
        // Half the way from the first syllable over the first measure's
        // time-axis width to the second.
        const int width = DocumentMeasure(0)->attr.timeWidth;
        const int half = ((width - previousX) + newX) / 2;
        const int16_t measure = half <= newX ? 1 : 0;
        const int x = half <= newX ? newX - half : previousX + half;
        const auto syllables = Syllables();
        ASSERT_EQ(Texts(syllables).size(), 3u) << c.name;
        const auto hyphen = std::find_if(syllables.begin(), syllables.end(), [](const Syllable& s) { return s.text == u"-"; });
        ASSERT_NE(hyphen, syllables.end()) << c.name;
        EXPECT_EQ(hyphen->measure, measure) << c.name;
        EXPECT_EQ(hyphen->measure, c.measure) << c.name;
        EXPECT_EQ(hyphen->x, x) << c.name;
        EXPECT_EQ(syllables[0].text, u"ab") << c.name;
        EXPECT_EQ(syllables[0].measure, 0) << c.name;
        const auto second = std::find_if(syllables.begin(), syllables.end(), [](const Syllable& s) { return s.text == u"cd"; });
        ASSERT_NE(second, syllables.end()) << c.name;
        EXPECT_EQ(second->measure, 1) << c.name;
        EXPECT_EQ(syllables.back().measure, 1) << c.name;
    }
}

TEST_F(LyricEntry, AnExtenderMarksThePreviousSyllable)
{
    Start(0, 0);
    Type(L"love");
    Press(VK_SPACE);
    Type(L"_");
    Press(VK_SPACE);
    EndTextEntry();
    const auto syllables = Syllables();
    ASSERT_EQ(Texts(syllables), (std::vector<std::u16string>{u"love", u"_", u""}));
    EXPECT_EQ(syllables[0].flags, 1);
    EXPECT_EQ(syllables[1].flags, 2);

    // Editing the linked syllable cuts the link until it is stored again.
    StartLyricEntry(dc_, FindLive(DocumentMeasure(0), [](uint8_t* r) { return EventKind(r) == KindLyric; }));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(EditorText(), u"love");
    EndTextEntry();
    EXPECT_EQ(Syllables()[0].flags, 1);
    EXPECT_EQ(Syllables()[1].flags, 2);
}

TEST_F(LyricEntry, BackspaceEnterTabAndPaste)
{
    Start(0, 0);
    Type(L"one");
    Press(VK_SPACE);
    Type(L"twox");
    Press(VK_BACK);
    EXPECT_EQ(EditorText(), u"two");
    Press(VK_RETURN);
    PostChars(Editor(), L"\t\r\n");
    EXPECT_EQ(EditorText(), u"two") << "a syllable has one line";
    Press(VK_HOME);
    Press(VK_BACK);   // at the start: back to the previous syllable
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(EditorText(), u"one");
    EXPECT_EQ(Selection(Editor()), std::make_pair(0, 3)) << "its text selected";
    Press(VK_TAB);   // on to the next syllable
    EXPECT_EQ(EditorText(), u"two");

    // Plain text pasted arrives character by character, without line ends.
    const std::wstring pasted = L"ab\r\ncd";
    SetClipboard(&pasted, nullptr);
    SendMessageW(Editor(), WM_PASTE, 0, 0);
    EXPECT_EQ(EditorText(), u"abcd");
    EndTextEntry();
    EXPECT_EQ(Texts(Syllables()), (std::vector<std::u16string>{u"one", u"abcd"}));
}

TEST_F(LyricEntry, ASyllableUnderATieStartIsLeftAligned)
{
    struct Case {
        int note;
        bool centred;
    };
    for (const Case c : {Case{1, true}, Case{2, false}}) {
        Start(0, c.note);
        const int noteLeft = ScaleX(static_cast<int16_t>(NoteX(0, c.note) + ContentX(0)));
        if (c.centred)
            EXPECT_LT(EditorLeft(), noteLeft - ScaleX(1)) << c.note;
        else
            EXPECT_EQ(EditorLeft(), noteLeft - ScaleX(1)) << c.note;
        EndTextEntry();
    }
}

TEST_F(LyricEntry, ASyllableThatCannotBeStoredStays)
{
    Start(0, 1);
    Type(L"keep");
    EndTextEntry();
    ASSERT_EQ(Texts(Syllables()), (std::vector<std::u16string>{u"keep"}));
    Start(0, 1);
    EXPECT_EQ(EditorText(), u"keep");
    Press(VK_END);
    Type(L"ing");
    while (uint8_t* r = OpenEventSpace(0, 0, kMidiDataLength)) {
        SetEventKindAndVoice(r, KindMidiData, 0);
        r[3] = kMidiDataLength;
    }
    FinishLyricEntry();
    EXPECT_EQ(LowMemoryFlag, 1);
    EXPECT_EQ(Editor(), nullptr);
    const auto syllables = Syllables();
    ASSERT_EQ(Texts(syllables), (std::vector<std::u16string>{u"keep"}));
    EXPECT_EQ(syllables[0].x, NoteX(0, 1));
}

TEST_F(LyricEntry, TheTextMenuFontGoesToTheEditorOrToTheLine)
{
    Start(0, 0);
    Type(L"big");
    const RECT before = [&] {
        RECT r;
        GetWindowRect(Editor(), &r);
        return r;
    }();
    CurrentView->textFont = kTestTahoma;
    CurrentView->textSize = 24;
    CurrentView->textStyle = 1;
    SendMessageW(score_, kMsgTextAttributes, 0, 0);
    RECT after;
    GetWindowRect(Editor(), &after);
    EXPECT_GT(after.right - after.left, before.right - before.left) << "fitted to the larger text";
    EXPECT_EQ(CurrentSettings->lyricStyle.font, kTestTahoma);
    EndTextEntry();
    EXPECT_EQ(EvU16(Syllables()[0].bytes.data(), 12), kTestTahoma);
    EXPECT_EQ(EvU16(Syllables()[0].bytes.data(), 14), 24);

    // Without an editor every syllable of the line takes it.
    CurrentView->textFont = kTestTimes;
    CurrentView->textSize = 10;
    CurrentView->textStyle = 2;
    SendMessageW(score_, kMsgTextAttributes, 0, 0);
    for (const Syllable& s : Syllables()) {
        EXPECT_EQ(EvU16(s.bytes.data(), 12), kTestTimes);
        EXPECT_EQ(EvU16(s.bytes.data(), 14), 10);
        EXPECT_EQ(EvU16(s.bytes.data(), 16), 2);
    }
    EXPECT_EQ(CurrentSettings->lyricStyle.size, 10);
}

} // namespace

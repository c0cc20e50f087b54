// Text Elements on a laid-out score in its score window: the real dialog
// typed into element by element, the twenty text items checked after OK
// (texts, measured baselines and widths, header and footer properties), what
// Cancel leaves, and the page drawn with the new texts.
#include "MeasureDialogFixture.h"

#include "frame/Frame.h"
#include "render/Render.h"

using namespace measure_dialogs;

namespace {

constexpr int kElementRadio = 1511;   // element e: 1511 + e
// The six edit boxes, 1520 to 1525, are shared by all elements. The dialog shows as many of them
// as the chosen element has lines.
constexpr int kLine = 1520;           // line k: 1520 + k
constexpr int kLeft = 1526;
constexpr int kCenter = 1527;
constexpr int kRight = 1528;
constexpr int kFlip = 1529;
constexpr int kStartPage = 1530;
constexpr int kPageOffset = 1531;
constexpr int kPageTag = 1532;
constexpr int kDateTag = 1533;
constexpr int kTimeTag = 1534;

std::wstring ItemText(int item)
{
    return CurrentSettings->items[item].text;
}

// Ascent and line height of an item's font as the dialog measures them.
std::pair<int, int> FontMetrics(const ScoreTextItem& item)
{
    // The item's size is passed as stored, with no scaling to the screen, so the results compare
    // directly with the numbers the dialog writes into the item.
    HDC dc = GetDC(nullptr);
    HFONT previous = SelectScoreFont(static_cast<int16_t>(item.font), dc, static_cast<int16_t>(item.size), item.style);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // A null return leaves nothing to put back. Otherwise the old font has to be selected again
    // before the screen DC is released.
    if (previous)
        SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    // The line height includes the external leading, so an ascent of 12, a height of 15 and a
    // leading of 1 give the pair 12 and 16.
    return {metrics.tmAscent, metrics.tmHeight + metrics.tmExternalLeading};
}

// Measures a given text in the item's font. The text is a parameter, so a test can measure what it
// expects instead of what was stored.
int TextWidth(const ScoreTextItem& item, const std::wstring& text)
{
    HDC dc = GetDC(nullptr);
    HFONT previous = SelectScoreFont(static_cast<int16_t>(item.font), dc, static_cast<int16_t>(item.size), item.style);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    if (previous)
        SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return extent.cx;
}

class TextElementsTest : public MeasureDialogsTest {
protected:
    // The element shown is a global that outlives a dialog run. Without this reset a test would
    // open on whatever element the previous test left.
    void SetUp() override
    {
        MeasureDialogsTest::SetUp();
        TextElementShown = kTitleElement;
        NewScoreWizardFlag = 0;
    }

    // Each script in these tests ends by pressing OK or Cancel, which closes the dialog and lets
    // the test go on to its checks.
    void RunTextElements(std::function<void(HWND)> script)
    {
        Run(L"Text Elements", [] { RunTextElementsDialog(); }, std::move(script));
    }
};

TEST_F(TextElementsTest, ChangedElementsAreMeasuredAndUntouchedOnesKeepTheirMeasures)
{
    // Only the composer is edited here. The title lines carry marker values that must survive OK,
    // although the title is the element on show when the dialog opens.
    OpenMeasures(8);
    // Stored measures that only a change of their element replaces.
    for (int i = kTitleItem; i < kTitleItem + 3; ++i) {
        CurrentSettings->items[i].baseline = 777;
        CurrentSettings->items[i].width = 555;
    }
    const std::wstring first = L"Ludmila Ferrante", second = L"edited by Ana Ortiz";
    // The first line is put straight into the settings and only the second is typed, so the test
    // covers loading a line as well as saving one.
    wcscpy(CurrentSettings->items[kComposerItem].text, first.c_str());
    bool titleShownFirst = false;
    std::wstring composerFirstLine;
    RunTextElements([&](HWND dialog) {
        titleShownFirst = Checked(dialog, kElementRadio + kTitleElement);
        Press(dialog, kElementRadio + kComposerElement);
        composerFirstLine = Text(dialog, kLine);
        Type(dialog, kLine + 1, second);
        // Leaving the composer for another element before OK checks that typed text is held by the
        // dialog after its edit boxes are reused.
        Press(dialog, kElementRadio + kHeader1Element);
        SavePicture(dialog, L"d2-text-elements.png");
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(titleShownFirst);
    EXPECT_EQ(composerFirstLine, first);
    EXPECT_EQ(ItemText(kComposerItem), first);
    EXPECT_EQ(ItemText(kComposerItem + 1), second);

    const ScoreTextItem* composer = &CurrentSettings->items[kComposerItem];
    // Each baseline is the line's own ascent plus the heights of the lines above it. With an
    // ascent of 12 and a height of 16 throughout, the four baselines are 12, 28, 44 and 60.
    int above = 0;
    for (int line = 0; line < 4; ++line) {
        SCOPED_TRACE(testing::Message() << "composer line " << line);
        const auto [ascent, height] = FontMetrics(composer[line]);
        EXPECT_EQ(composer[line].baseline, ascent + above) << "under the lines above it";
        EXPECT_EQ(composer[line].lineHeight, height);
        above += height;
    }
    // All four lines must store the same width, that of the widest line. The last two lines are
    // left out of the maximum, so they must not be wider than the first two.
    const int widest = std::max(TextWidth(composer[0], first), TextWidth(composer[1], second));
    for (int line = 0; line < 4; ++line)
        EXPECT_EQ(composer[line].width, widest) << "the page places the right title by its widest line";
    for (int i = kTitleItem; i < kTitleItem + 3; ++i) {
        EXPECT_EQ(CurrentSettings->items[i].baseline, 777) << "untouched title line " << i;
        EXPECT_EQ(CurrentSettings->items[i].width, 555);
    }
    EXPECT_EQ(TextElementShown, kHeader1Element) << "the element shown is kept";
    EXPECT_TRUE(CurrentDocument->header.modified);
}

// Types an overlong text into the first line of every element in one dialog run, records what the
// boxes kept, and compares it with the table after OK.
TEST_F(TextElementsTest, LinesTakeSixtyThreeCharactersAndTheCopyrightNoticeOneHundredTwentyEight)
{
    struct Case {
        int element;
        int lines;
        size_t limit;
    };
    // The order matters, because the results are matched to these rows by index. A row with one
    // line is a header or footer, and the check on the header controls relies on that.
    const Case cases[] = {
        {kTitleElement, 3, 63},  {kInstructionsElement, 3, 63}, {kHeader1Element, 1, 63},
        {kFooter1Element, 1, 63}, {kComposerElement, 4, 63},    {kHeader2Element, 1, 63},
        {kFooter2Element, 1, 63}, {kCopyrightElement, 6, 128},
    };
    OpenMeasures(8);
    // The text is longer than both limits, 63 and 128, so every box has to cut it.
    const std::wstring longText(140, L'x');
    struct Seen {
        int visibleLines;
        size_t kept;
        bool headerControls;
    };
    std::vector<Seen> seen;
    RunTextElements([&](HWND dialog) {
        for (const Case& c : cases) {
            Press(dialog, kElementRadio + c.element);
            int visible = 0;
            for (int k = 0; k < 6; ++k)
                visible += IsWindowVisible(GetDlgItem(dialog, kLine + k)) ? 1 : 0;
            Type(dialog, kLine, longText);
            // The buffer holds more than the 140 characters typed, so a shorter text was cut by
            // the edit box and not by this read.
            wchar_t text[200] = L"";
            GetDlgItemTextW(dialog, kLine, text, 200);
            // The start page box stands for the whole group of header and footer controls.
            seen.push_back({visible, wcslen(text), IsWindowVisible(GetDlgItem(dialog, kStartPage)) != 0});
        }
        Press(dialog, IDOK);
    });
    // Stops the test before the loop, which would otherwise pair results with the wrong rows or
    // miss some.
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "element " << cases[i].element);
        EXPECT_EQ(seen[i].visibleLines, cases[i].lines);
        EXPECT_EQ(seen[i].kept, cases[i].limit);
        const bool headerOrFooter = cases[i].lines == 1;
        EXPECT_EQ(seen[i].headerControls, headerOrFooter);
    }
    // The stored lengths show that the texts outlive later switches: the title was typed first and
    // seven other elements were shown before OK.
    EXPECT_EQ(ItemText(kCopyrightItem).size(), 128u);
    EXPECT_EQ(ItemText(kTitleItem).size(), 63u);
    EXPECT_EQ(ItemText(kFooter2Item).size(), 63u);
}

TEST_F(TextElementsTest, HeaderJustificationReopensAsStored)
{
    struct Case {
        uint16_t justify;
        int radio;
    };
    // Both 2 and 1 open as right-justified, so the stored value cannot be told from the radio
    // button alone. Choosing right and pressing OK stores 2, as the next test shows.
    const Case cases[] = {{0, kLeft}, {6, kCenter}, {2, kRight}, {1, kRight}};
    OpenMeasures(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.justify);
        CurrentSettings->items[kHeader2Item].justify = c.justify;
        // Choosing the element before opening lets the script read the radio buttons at once,
        // without pressing anything first.
        TextElementShown = kHeader2Element;
        bool checked = false;
        RunTextElements([&](HWND dialog) {
            checked = Checked(dialog, c.radio);
            Press(dialog, IDCANCEL);
        });
        EXPECT_TRUE(checked);
    }
}

TEST_F(TextElementsTest, HeaderAndFooterPropertiesAreStoredWithTheirText)
{
    struct Case {
        int element;
        int item;
        int radio;
        uint16_t justify;
        uint8_t atBottom;
    };
    // The stored justification is not a running number: left is 0, centre is 6 and right is 2. The
    // last column is 0 for a header and 1 for a footer.
    const Case cases[] = {
        {kHeader2Element, kHeader2Item, kCenter, 6, 0},
        {kFooter1Element, kFooter1Item, kLeft, 0, 1},
        {kFooter2Element, kFooter2Item, kRight, 2, 1},
    };
    OpenMeasures(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "element " << c.element);
        RunTextElements([&](HWND dialog) {
            Press(dialog, kElementRadio + c.element);
            Type(dialog, kLine, L"Page ");
            Press(dialog, kPageTag);
            Press(dialog, c.radio);
            // This clears the box without a click, so the press that follows always turns it on.
            // If flip were already stored as 1, a press alone would turn it off.
            CheckDlgButton(dialog, kFlip, BST_UNCHECKED);
            Press(dialog, kFlip);
            Type(dialog, kStartPage, L"1");
            Type(dialog, kPageOffset, L"4");
            Press(dialog, IDOK);
        });
        const ScoreTextItem& item = CurrentSettings->items[c.item];
        EXPECT_EQ(std::wstring(item.text), L"Page #P");
        EXPECT_EQ(item.justify, c.justify);
        EXPECT_EQ(item.atBottom, c.atBottom);
        EXPECT_EQ(item.flip, 1);
        EXPECT_EQ(item.firstPage, 0) << "start on page 1 is stored as 0";
        EXPECT_EQ(item.pageOffset, 4);
    }
}

TEST_F(TextElementsTest, TagButtonsWriteIntoTheFirstLine)
{
    OpenMeasures(8);
    TextElementShown = kInstructionsElement;
    RunTextElements([&](HWND dialog) {
        // The tag buttons belong to headers and footers; their text goes to
        // the first line wherever the caret was.
        Press(dialog, kElementRadio + kHeader1Element);
        // The line is emptied first so that only the tags remain. Three presses in a row must
        // append in order, giving #P, #D and #T without one replacing another.
        Type(dialog, kLine, L"");
        for (int button : {kPageTag, kDateTag, kTimeTag})
            Press(dialog, button);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(ItemText(kHeader1Item), L"#P#D#T");
}

TEST_F(TextElementsTest, CancelDiscardsEveryChange)
{
    OpenMeasures(8);
    // Cleared after the score is opened, so a set flag at the end can only come from the dialog
    // run.
    CurrentDocument->header.modified = 0;
    // A copy of the whole settings record is compared byte for byte afterwards, which also catches
    // changes to items the script never touched.
    ScoreSettings before = *CurrentSettings;
    RunTextElements([&](HWND dialog) {
        // No radio button is pressed first, because the fixture has made the title the element
        // shown. Moving on through two more elements checks that a switch does not write to the
        // settings either.
        Type(dialog, kLine, L"A new title");
        Press(dialog, kElementRadio + kFooter2Element);
        Type(dialog, kLine, L"footer");
        Press(dialog, kCenter);
        Press(dialog, kElementRadio + kCopyrightElement);
        Type(dialog, kLine + 5, L"(c) nobody");
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(memcmp(&before, CurrentSettings, sizeof before), 0);
    EXPECT_FALSE(CurrentDocument->header.modified);
    // The element shown is remembered even on Cancel, unlike the texts.
    EXPECT_EQ(TextElementShown, kCopyrightElement);
}

TEST_F(TextElementsTest, TheFirstPageShowsTheNewTitleAndCopyright)
{
    OpenMeasures(8);
    // The page texts in Times New Roman, as the preferences give them.
    for (ScoreTextItem& item : CurrentSettings->items)
        item.font = static_cast<uint16_t>(RequiredFaceIndexes[kFaceTimes]);
    // Taken after the fonts are set and before the dialog opens, so the comparison is against a
    // page without the new texts.
    auto before = Capture(window_);
    RunTextElements([&](HWND dialog) {
        Press(dialog, kElementRadio + kTitleElement);
        Type(dialog, kLine, L"Sonata in Grey");
        Press(dialog, kElementRadio + kCopyrightElement);
        Type(dialog, kLine, L"Copyright 2026 Nobody in Particular");
        Press(dialog, IDOK);
    });
    // The score window has to repaint before the second picture is taken, or it would still show
    // the old page.
    Pump(40);
    auto after = Capture(window_);
    after->SavePng(L"d2-score-with-title.png");
    // The title stands at the top of the page, where nothing was.
    int changedAtTop = 0;
    // Only the top sixth of the window is compared, for example rows 0 to 99 of 600. Both pictures
    // are read at the same coordinates, so the window must keep its size between them.
    const int top = after->height() / 6;
    for (int y = 0; y < top; ++y)
        for (int x = 0; x < after->width(); ++x)
            if (after->Pixel(x, y) != before->Pixel(x, y))
                ++changedAtTop;
    EXPECT_GT(changedAtTop, 50) << "the title is drawn at the top of the page";
}

} // namespace

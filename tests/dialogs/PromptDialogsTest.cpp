// The one-value prompt and the text prompts as a user meets them: the real
// dialogs run on the test's thread while a script on a second thread types,
// presses keys and buttons and reads the fields back; the tempo window's
// new-tempo prompt reached by a click on its number.

#include "../toolbar/ToolWindowFixture.h"

#include <string>

#include "../midi/DialogDriver.h"
#include "dialogs/Dialogs.h"
#include "dialogs/PanelDialogs.h"
#include "frame/Frame.h"
#include "model/ScoreModel.h"

namespace {

using namespace dialog_driver;

// The edit field of the numeric prompts; the text prompts use kTextField.
constexpr int kValueField = 2701;
constexpr int kTextField = 1051;

std::wstring Caption(HWND window)
{
    wchar_t text[128] = L"";
    GetWindowTextW(window, text, 128);
    return text;
}

// The prompts keep their limits as window properties. GetPropW returns a handle-sized value whose
// low 16 bits are read as a signed number; a missing property reads as 0, which matches none of
// the expected limits.
int RangeProperty(HWND dialog, const wchar_t* name)
{
    return static_cast<int16_t>(reinterpret_cast<intptr_t>(GetPropW(dialog, name)));
}

// A closed dialog may be destroyed or only hidden, and both count as gone.
bool StillUp(HWND dialog)
{
    return IsWindow(dialog) && IsWindowVisible(dialog);
}

// Posted, not sent, so the script's thread does not wait inside the dialog's own handling. The
// dialog sees the same command as from a click on its OK button.
void PressOk(HWND dialog)
{
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    Settle();
}

class Prompts : public ToolWindowFixture {
protected:
    void SetUp() override
    {
        ToolWindowFixture::SetUp();
        // Measures 0 to 3 all get tempo 120 with 240 ticks to the beat. A failing EnsureMeasure(3)
        // ends the loop before a node is touched.
        for (int m = 0; m < 4 && EnsureMeasure(3); ++m) {
            MeasureNode* node = DocumentMeasure(m);
            node->attr.tempo = 120;
            node->attr.beatTicks = 240;
        }
        CurrentView->caretMeasure = 0;
        CurrentView->caretPosition = 0;
    }
};

TEST_F(Prompts, ZoomPercentageIsCorrectedIntoItsRangeAndCancelKeepsTheCurrentOne)
{
    // The field text is checked only in rows where the prompt stays up. A result of 100 is the
    // value passed in, which comes back after Cancel.
    struct Row {
        const wchar_t* typed;
        const wchar_t* field;   // after OK
        bool closes;
        int16_t result;
    };
    // Traced for "500": OK finds it above 400, writes 400 into the field and stays open. The
    // script then cancels, so the call returns 100 and not the corrected 400.
    const Row rows[] = {
        {L"500", L"400", false, 100},   // above the range: corrected, the prompt stays; Cancel then
        {L"10", L"25", false, 100},     // below
        {L"abc", L"25", false, 100},    // no number reads as 0
        {L"150", L"150", true, 150},
        {L"25", L"25", true, 25},       // the bounds themselves are taken
        {L"400", L"400", true, 400},
    };
    for (const Row& row : rows) {
        std::wstring field, caption;
        bool up = false;
        int minimum = 0, maximum = 0;
        // The first callable opens the prompt and blocks until it ends; the second is the script.
        // Locals captured by reference are filled by the script and checked only after RunScripted
        // has returned.
        const int result = RunScripted([] { return PromptZoomPercentage(100); },
                                       [&](HWND dialog) {
                                           // A fatal assertion inside the script leaves only the
                                           // lambda, so the checks after RunScripted still run.
                                           ASSERT_NE(dialog, nullptr);
                                           caption = Caption(dialog);
                                           minimum = RangeProperty(dialog, L"MIN");
                                           maximum = RangeProperty(dialog, L"MAX");
                                           SetDlgItemTextW(dialog, kValueField, row.typed);
                                           PressOk(dialog);
                                           up = StillUp(dialog);
                                           // The rows that get corrected need this Cancel, or the
                                           // modal prompt would stay open and the call would not
                                           // return.
                                           if (up) {
                                               field = Text(dialog, kValueField);
                                               PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                                           }
                                       });
        EXPECT_EQ(caption, L"Zoom Percentage") << row.typed;
        EXPECT_EQ(minimum, 25) << row.typed;
        EXPECT_EQ(maximum, 400) << row.typed;
        EXPECT_EQ(up, !row.closes) << row.typed;
        if (!row.closes) {
            EXPECT_EQ(field, row.field) << row.typed;
        }
        EXPECT_EQ(result, row.result) << row.typed;
    }
}

TEST_F(Prompts, TheValueIsTypedAndEnterTakesItWithTheTopicOfThePromptWhileItIsUp)
{
    // Any value other than the prompt's own topic, 263, would do: it makes both the switch and the
    // return visible.
    HelpContext = 77;
    uint32_t topicWhileUp = 0;
    std::wstring shown, caption;
    const int result = RunScripted([] { return PromptNewTempo(96, 10, 400); },
                                   [&](HWND dialog) {
                                       ASSERT_NE(dialog, nullptr);
                                       topicWhileUp = HelpContext;
                                       shown = Text(dialog, kValueField);
                                       caption = Caption(dialog);
                                       SaveDialogPng(dialog, L"dlgA-new-tempo.png");
                                       // The field is selected: typing replaces the value.
                                       Type(L"72");
                                       Settle();
                                       Key(VK_RETURN);
                                       Settle();
                                   });
    EXPECT_EQ(shown, L"96");
    EXPECT_EQ(caption, L"New Tempo");
    EXPECT_EQ(topicWhileUp, 263u);
    EXPECT_EQ(result, 72);
    EXPECT_EQ(HelpContext, 77u) << "the topic before the prompt is back";
    // The count of open modal dialogs has to be back at zero once the prompt has ended.
    EXPECT_EQ(ModalDialogDepth, 0u);

    // Help asks the frame for the page of the prompt's topic and leaves the prompt up.
    bool upAfterHelp = false;
    const int cancelled = RunScripted([] { return PromptNewTempo(96, 10, 400); },
                                      [&](HWND dialog) {
                                          ASSERT_NE(dialog, nullptr);
                                          ClickControl(dialog, kDialogHelpButton);
                                          Settle();
                                          upAfterHelp = StillUp(dialog);
                                          Key(VK_ESCAPE);
                                          Settle();
                                      });
    EXPECT_TRUE(upAfterHelp);
    EXPECT_EQ(cancelled, 96) << "Escape cancels: the current tempo";
    EXPECT_EQ(HelpContext, 77u);
}

TEST_F(Prompts, AClickOnTheTempoWindowsNumberAsksForTheNewTempoAndScalesTheScore)
{
    HWND window = Open(kTempoWindow);
    ASSERT_NE(window, nullptr);
    // Sent and not posted, so the window has handled the message before the click below is made.
    SendMessageW(window, kMsgShowCaretTempo, 1, 0);
    Pump();

    // A tempo beyond the window's scale is corrected in the field; the next OK takes it.
    std::wstring shown, corrected;
    int minimum = 0, maximum = 0;
    bool disabledWhileUp = false;
    // The prompt is opened by the posted click and not by a direct call, so this callable has no
    // result to give. The outcome is read from the score's measures.
    RunScripted(
        [&] {
            PostClick(window, 60, 10);
            return 0;
        },
        [&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            shown = Text(dialog, kValueField);
            minimum = RangeProperty(dialog, L"MIN");
            maximum = RangeProperty(dialog, L"MAX");
            disabledWhileUp = !IsWindowEnabled(window);
            // 330 is above the maximum of 320, so the first OK only corrects the field. 90 lies
            // within 40 to 320, so the second OK ends the prompt.
            SetDlgItemTextW(dialog, kValueField, L"330");
            PressOk(dialog);
            corrected = Text(dialog, kValueField);
            SetDlgItemTextW(dialog, kValueField, L"90");
            PressOk(dialog);
        });
    Pump();
    EXPECT_EQ(shown, L"120");
    EXPECT_EQ(minimum, 40);
    EXPECT_EQ(maximum, 320);
    EXPECT_TRUE(disabledWhileUp) << "the tool windows are out of the way while the prompt is up";
    EXPECT_EQ(corrected, L"320");
    // All four measures started at 120, so the change from 120 to 90 has to reach each of them and
    // not just the caret's measure 0.
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(DocumentMeasure(m)->attr.tempo, 90) << "measure " << m;
    EXPECT_TRUE(IsWindowEnabled(window));

    // Cancel leaves the score's tempi.
    RunScripted(
        [&] {
            PostClick(window, 60, 10);
            return 0;
        },
        [&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            // 200 is within the window's range, so only the Cancel keeps it out of the score.
            SetDlgItemTextW(dialog, kValueField, L"200");
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            Settle();
        });
    Pump();
    EXPECT_EQ(DocumentMeasure(0)->attr.tempo, 90);
}

// The text prompts: Edit User Expression takes Enter as a line break and at
// most 64 characters; the Drum Name prompt ends with Enter and can take its
// caption from the string table.
TEST_F(Prompts, TheExpressionPromptTakesLineBreaksAndTheDrumNamePromptEndsWithEnter)
{
    // This buffer carries the text both ways: the prompt opens with its content, and OK writes the
    // edited text back into it.
    wcscpy(SharedPromptText, L"old");
    bool upAfterEnter = false;
    std::wstring caption;
    // Dialog 2210 with parameter -1 keeps Enter for line breaks. Dialog 2600 with parameter 0,
    // further down, is ended by it.
    int result = RunScripted([] { return RunModalDialog(nullptr, 2210, TextPromptDialogProc, -1); },
                             [&](HWND dialog) {
                                 ASSERT_NE(dialog, nullptr);
                                 caption = Caption(dialog);
                                 // The old text is selected when the prompt opens, so typing
                                 // replaces it; the result below holds nothing of "old".
                                 Type(L"AB");
                                 Key(VK_RETURN);
                                 Type(L"CD");
                                 Settle();
                                 upAfterEnter = StillUp(dialog);
                                 SaveDialogPng(dialog, L"dlgA-edit-user-expression.png");
                                 // Enter only breaks the line here, so the prompt has to be ended
                                 // by its button.
                                 ClickControl(dialog, IDOK);
                                 Settle();
                             });
    EXPECT_TRUE(upAfterEnter);
    EXPECT_EQ(caption, L"Edit User Expression");
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(SharedPromptText, L"AB\r\nCD");

    wcscpy(SharedPromptText, L"Kit");
    result = RunScripted([] { return RunModalDialog(nullptr, 2600, TextPromptDialogProc, 0); },
                         [&](HWND dialog) {
                             ASSERT_NE(dialog, nullptr);
                             caption = Caption(dialog);
                             EXPECT_EQ(Text(dialog, kTextField), L"Kit");
                             SaveDialogPng(dialog, L"dlgA-drum-name.png");
                             // End puts the caret behind "Kit" and drops any selection, so the 2
                             // is appended and does not replace the name.
                             Key(VK_END);
                             Type(L"2");
                             Key(VK_RETURN);
                             Settle();
                         });
    EXPECT_EQ(caption, L"Drum Name");
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(SharedPromptText, L"Kit2");

    // Any other parameter names the caption's string; Cancel leaves the buffer.
    result = RunScripted([] { return RunModalDialog(nullptr, 2600, TextPromptDialogProc, 10918); },
                         [&](HWND dialog) {
                             ASSERT_NE(dialog, nullptr);
                             caption = Caption(dialog);
                             Type(L"X");
                             Key(VK_ESCAPE);
                             Settle();
                         });
    EXPECT_EQ(caption, L"Zoom Percentage");
    EXPECT_EQ(result, 0);
    // The typed X is dropped: the buffer still holds the text accepted by the run before.
    EXPECT_STREQ(SharedPromptText, L"Kit2");

    // At most 64 characters come back, however many the field holds.
    const std::wstring long80(80, L'x');
    result = RunScripted([] { return RunModalDialog(nullptr, 2600, TextPromptDialogProc, 0); },
                         [&](HWND dialog) {
                             ASSERT_NE(dialog, nullptr);
                             // Setting the text from code is not held back by an edit control's
                             // typing limit, so all 80 characters can reach the field. The cut to
                             // 64 then has to happen when OK reads it.
                             SetDlgItemTextW(dialog, kTextField, long80.c_str());
                             PressOk(dialog);
                         });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::wstring(SharedPromptText), std::wstring(64, L'x'));
}

} // namespace

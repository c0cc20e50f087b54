// The Measures dialogs' tests: a laid-out score in its score window, the
// real dialog opened by its command and driven inside its own loop by a
// script that types into its fields character by character and clicks its
// buttons, message boxes answered by the test, and the music of a staff
// read back measure by measure.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "../common/DialogWatcher.h"
#include "../render/DibCanvas.h"
#include "../window/ScoreWindowFixture.h"
#include "dialogs/Dialogs.h"
#include "dialogs/MeasureDialogs.h"
#include "dialogs/MessageBoxSeam.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace measure_dialogs {

// ---------------------------------------------------------------------------
// Driving a modal dialog: a timer of the test's thread finds the dialog by its
// caption once it shows and runs the script on it inside the dialog's loop.

inline bool g_scriptRan = false;

inline void OnDialog(const wchar_t* caption, std::function<void(HWND)> script)
{
    g_scriptRan = false;
    dialog_watch::OnDialog(
        caption,
        [script = std::move(script)](HWND dialog) {
            g_scriptRan = true;
            script(dialog);
            if (IsWindow(dialog))
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);   // a script that did not end it
        },
        40);
}

// Replaces the field's whole text by typing, one character at a time.
inline void Type(HWND dialog, int field, const std::wstring& text)
{
    HWND edit = GetDlgItem(dialog, field);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    if (text.empty())
        SendMessageW(edit, WM_CHAR, VK_BACK, 0);
    for (wchar_t c : text)
        SendMessageW(edit, WM_CHAR, c, 0);
}

inline void Press(HWND dialog, int control)
{
    SendMessageW(GetDlgItem(dialog, control), BM_CLICK, 0, 0);
}

inline std::wstring Text(HWND dialog, int field)
{
    wchar_t text[64] = L"";
    GetDlgItemTextW(dialog, field, text, 64);
    return text;
}

inline bool Checked(HWND dialog, int control)
{
    return IsDlgButtonChecked(dialog, control) == BST_CHECKED;
}

// The whole dialog window as shown, for people.
inline void SavePicture(HWND dialog, const wchar_t* name)
{
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    RECT rect;
    GetWindowRect(dialog, &rect);
    DibCanvas canvas(rect.right - rect.left, rect.bottom - rect.top);
    HDC screen = GetDC(nullptr);
    BitBlt(canvas.dc(), 0, 0, canvas.width(), canvas.height(), screen, rect.left, rect.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    canvas.SavePng(name);
}

// Message boxes answered by the test.
inline std::vector<std::wstring> g_boxTexts;
inline int g_boxAnswer = IDNO;

inline int WINAPI AnswerBox(HWND, LPCWSTR text, LPCWSTR, UINT)
{
    g_boxTexts.push_back(text ? text : L"");
    return g_boxAnswer;
}

inline constexpr int kAddNumber = 1091;
inline constexpr int kAddCount = 1092;
inline constexpr int kAddAllStaves = 1093;
inline constexpr int kAddOneStaff = 1094;
inline constexpr int kAddStaff = 1095;
inline constexpr int kAddBefore = 1096;
inline constexpr int kAddAfter = 1097;
inline constexpr int kDeleteTotal = 2091;
inline constexpr int kDeleteAllStaves = 2092;
inline constexpr int kDeleteOneStaff = 2093;
inline constexpr int kDeleteStaff = 2094;

// The notes and rests of a staff in a measure: time, kind and staff position.
using Music = std::vector<std::tuple<int, int, int>>;

inline Music StaffMusic(int measure, int staff)
{
    Music music;
    ForEachLive(DocumentMeasure(measure), [&](const uint8_t* record) {
        const uint8_t kind = EventKind(record);
        if (EventStaff(record) == staff && (kind == KindNote || kind == KindRest))
            music.emplace_back(EventTime(record), kind, EventStaffPosition(record));
    });
    return music;
}

inline std::vector<Music> StaffMusicOfScore(int staff)
{
    std::vector<Music> all;
    for (int m = 0; m < CurrentDocument->header.measureCount; ++m)
        all.push_back(StaffMusic(m, staff));
    return all;
}

class MeasureDialogsTest : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        previousBox_ = SetMessageBoxProc(AnswerBox);
        g_boxTexts.clear();
        g_boxAnswer = IDNO;
        MeasureEdit = MeasureEditValues{};
    }

    void TearDown() override
    {
        dialog_watch::StopWatching();
        SetMessageBoxProc(previousBox_);
        ScoreWindowFixture::TearDown();
    }

    // Two single-row staves of quarter notes, four measures (or perSystem)
    // to a system, two systems to a page.
    HWND OpenMeasures(int measures, int perSystem = 4)
    {
        LaidOutScoreShape shape;
        shape.staves = 2;
        shape.measures = measures;
        shape.measuresPerSystem = perSystem;
        shape.systemsPerPage = 2;
        shape.ties = false;
        shape.slurs = false;
        window_ = OpenLaidOutScore(shape);
        return window_;
    }

    static void SetCaret(int measure, int staff = 0)
    {
        CurrentView->caretMeasure = static_cast<uint16_t>(measure);
        CurrentView->caretStaff = static_cast<uint16_t>(staff);
    }

    // The score starts with a pickup measure, shown as measure 0.
    static void MakePickup()
    {
        CurrentDocument->header.numbering[0] |= 1;
        DocumentMeasure(0)->attr.flags |= kMeasurePickup;
        DocumentMeasure(1)->attr.flags |= kMeasureMeterHidden;
    }

    // Runs a launcher with the script on its dialog; the script must have run.
    template <typename Launch>
    void Run(const wchar_t* caption, Launch launch, std::function<void(HWND)> script)
    {
        OnDialog(caption, std::move(script));
        launch();
        EXPECT_TRUE(g_scriptRan) << "no dialog \"" << std::string(caption, caption + wcslen(caption)) << "\"";
        Pump(20);
    }

    void RunDelete(std::function<void(HWND)> script)
    {
        Run(L"Delete Measure", [] { AddOrDeleteMeasures(0); }, std::move(script));
    }
    void RunAdd(std::function<void(HWND)> script)
    {
        Run(L"Add Measure", [] { AddOrDeleteMeasures(1); }, std::move(script));
    }

    HWND window_ = nullptr;
    MessageBoxProc previousBox_ = nullptr;
};

} // namespace measure_dialogs

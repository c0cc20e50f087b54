// The note commands' tests: a one-staff score in its score window whose
// measures the tests fill with their own notes and rests, a selection of
// whole measures, the commands run directly or through their real dialogs
// (driven inside the dialog's loop by a script), boxes answered by the test,
// and the records read back.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "../model/RecordBuilder.h"
#include "MeasureDialogFixture.h"
#include "dialogs/BeepSeam.h"
#include "dialogs/Dialogs.h"
#include "dialogs/MessageBoxSeam.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

namespace note_commands {

using measure_dialogs::AnswerBox;
using measure_dialogs::Checked;
using measure_dialogs::g_boxTexts;
using measure_dialogs::g_scriptRan;
using measure_dialogs::OnDialog;
using measure_dialogs::Press;
using measure_dialogs::SavePicture;
using measure_dialogs::Text;
using measure_dialogs::Type;


class NoteCommandsTest : public ScoreWindowFixture {
protected:
    void SetUp() override
    {
        ScoreWindowFixture::SetUp();
        previousBox_ = SetMessageBoxProc(AnswerBox);
        g_boxTexts.clear();
        LaidOutScoreShape shape;
        shape.staves = 1;
        shape.measures = 4;
        shape.measuresPerSystem = 4;
        shape.systemsPerPage = 1;
        shape.ties = false;
        shape.slurs = false;
        window_ = OpenLaidOutScore(shape);
        ASSERT_NE(window_, nullptr);
        if (CurrentView)
            CurrentView->singleVoiceMode = 0;
    }

    void TearDown() override
    {
        dialog_watch::StopWatching();
        SetMessageBoxProc(previousBox_);
        ScoreWindowFixture::TearDown();
    }

    // Takes every note, rest, tie, beam group, mark, key change and chord
    // symbol of the staff out of a measure.
    static void ClearMeasure(int16_t measure)
    {
        ForEachLive(DocumentMeasure(measure), [](uint8_t* r) {
            const uint8_t kind = EventKind(r);
            if (kind == KindNote || kind == KindRest || kind == KindRawNote || kind == KindTie ||
                kind == KindBeamGroup || kind == KindMark || kind == KindKey || kind == KindChordSymbol)
                MarkEventDeleted(r);
        });
        CompactMeasure(measure);
    }

    // A note of a value (code) with a pitch at a staff position, stem up
    // unless asked; the record in its measure.
    static uint8_t* AddNote(int16_t measure, uint16_t time, int16_t x, int position, uint8_t pitch, uint8_t code = 3,
                            bool stemDown = false, uint8_t kind = KindNote, uint8_t voice = 0)
    {
        uint8_t* note = RecordBuilder(kind, code).Time(time).Voice(voice).Staff(0).X(x).Position(position).Pitch(pitch)
                            .AddTo(measure);
        if (note) {
            note[18] = 80;
            note[19] = 64;
            SetNoteStemDown(note, stemDown);
            note[20] |= 7;
        }
        return note;
    }
    static uint8_t* AddRest(int16_t measure, uint16_t time, int16_t x, uint8_t code = 3, int position = 6)
    {
        return RecordBuilder(KindRest, code).Time(time).Staff(0).X(x).Position(position).AddTo(measure);
    }

    // Every event of staff 0 in the measures first..last selected (whole
    // measures, every height, from the measure's start).
    static void SelectMeasures(int first, int last)
    {
        SelectionRecord& s = *CurrentSelection;
        s.wholeScore = 0;
        s.mode = 0;
        s.rangeCount = 1;
        s.ranges[0] = SelectionRange{};
        SelectionRange& r = s.ranges[0];
        r.system = MeasureToSystemIndex(static_cast<int16_t>(first));
        r.firstMeasure = static_cast<uint16_t>(first);
        r.lastMeasure = static_cast<uint16_t>(last);
        r.startPosition = 0;
        r.endPosition = 32767;
        r.startTime = 0;
        r.endTime = 32767;
        r.lowerBound = -32768;
        r.upperBound = 32767;
    }

    // The live notes (and raw notes) or rests of a measure in list order.
    static std::vector<uint8_t*> Events(int16_t measure, uint8_t kind)
    {
        std::vector<uint8_t*> found;
        ForEachLive(DocumentMeasure(measure), [&](uint8_t* r) {
            if (EventKind(r) == kind)
                found.push_back(r);
        });
        return found;
    }
    static std::vector<uint8_t*> Notes(int16_t measure) { return Events(measure, KindNote); }

    static uint16_t UndoOperation() { return CurrentUndo ? CurrentUndo->savedSelection.undoOperation : 0; }

    // Runs a launcher with a script on its dialog; the script must have run.
    template <typename Launch>
    static int Run(const wchar_t* caption, Launch launch, std::function<void(HWND)> script)
    {
        OnDialog(caption, std::move(script));
        const int result = launch();
        EXPECT_TRUE(g_scriptRan) << "no dialog \"" << std::string(caption, caption + wcslen(caption)) << "\"";
        Pump(20);
        return result;
    }

    HWND window_ = nullptr;
    MessageBoxProc previousBox_ = nullptr;
};

} // namespace note_commands

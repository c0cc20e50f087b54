// A score open and current, with the MIDI timing library's own code linked in
// on the deterministic fake platform and bound into MidiFunctions, outputs A
// (device 0) and B (device 1) open.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "../Pulse32/FakePulsePlatform.h"
#include "../model/OpenScoreFixture.h"
#include "ScoreRecords.h"
#include "Pulse32.h"
#include "midi/MidiServices.h"
#include "midi/PlaybackParts.h"
#include "editing/Editing.h"
#include "model/EventTypes.h"
#include "model/LiveEvents.h"
#include "model/ScoreModel.h"

// Binds the timing library's functions to a fake platform, so that tests drive playback by hand
// and read back what was sent. The fixture installs the platform, fills the global function table,
// opens both outputs, and undoes this after each test. Rendering goes through the shared
// performance state, so one render can affect the next. The table is filled by position: its
// entries must stay in the member order of MidiFunctionTable, since two functions of the same
// signature could change places without a compile error.
inline MidiFunctionTable LinkedPulseFunctions()
{
    return MidiFunctionTable{
        &::PLAdjustTempoPlaybackScale, &::PLAlreadyPlaying, &::PLClearQueue, &::PLDisableNotes,
        &::PLForceNextPlaybackBuffer, &::PLForceMIDIInput, &::PLGetMeasureTimeElement, &::PLGetMIDIEvent,
        &::PLGetRecordBuffer, &::PLNewPlaybackBuffer, &::PLQueueUpPlaybackBuffer, &::PLSendMIDIMessage,
        &::PLStartTimer, &::PLStopTimer, &::PLSetupMIDI, &::PLShutDownMIDI, &::PLTurnNotesOff,
        &::PLSetupThru, &::PLGetThruSettings, &::PLTurnOnThru, &::PLThruIsOn, &::PLSetupClick,
        &::PLGetClickSettings, &::PLTurnOnClick, &::PLClickIsOn, &::PLSetupTrack, &::PLGetTrackSettings,
        &::PLPlaybackMode, &::PLSyncMode, &::PLPlaybackMeasure, &::PLPlaybackBeat, &::PLPlaybackClock,
        &::PLPlaybackTempo, &::PLSetMessageWindow, &::PLGetMessageWindow, &::PLAssignPort,
        &::PLPortAssignment, &::PLSetSendSync, &::PLSendSyncSetting, &::PLGetKeyEntry,
        &::PLSetNewDataMessageInterval, &::PLNewDataMessageInterval, &::PLGetTempoPlaybackScale,
        &::PLClearTempoPlaybackScale,
    };
}

class PlaybackFixture : public OpenScoreFixture, protected ScoreRecords {
protected:
    FakePulsePlatform fake;

    void SetUp() override
    {
        OpenScoreFixture::SetUp();
        // The platform has to be in place before the first library call below, and ports are
        // assigned before they are opened.
        PulseUsePlatform(&fake);
        MidiFunctions = LinkedPulseFunctions();
        PLAssignPort(kPortOutputA, 0);
        PLAssignPort(kPortOutputB, 1);
        PLAssignPort(kPortRecordInput, kDeviceNone);
        PLAssignPort(kPortSyncInput, kDeviceNone);
        ASSERT_EQ(PLSetupMIDI(kPortOutputA), 0);
        ASSERT_EQ(PLSetupMIDI(kPortOutputB), 0);
        PlaybackLeadTime = 0;
        PlayStartTick = 0;
        NextRenderMeasure = -1;
        SeedPerformanceRandom(1);
        // Comes last, so that a test sees nothing recorded during the set-up.
        fake.Clear();
    }

    void TearDown() override
    {
        // Stops the clock while the fake is still installed; the library then lets go of it before
        // this fixture, which owns it, is destroyed.
        PLStopTimer();
        PulseUsePlatform(nullptr);
        MidiFunctions = MidiFunctionTable{};
        OpenScoreFixture::TearDown();
    }

    // Renders one measure into a buffer that goes back to the library's free
    // list afterwards.
    struct Rendered {
        PlaybackBuffer header{};
        std::vector<PlaybackEvent> events;
        // In microseconds, summed over the tempos in force.
        int32_t duration = 0;
        bool made = false;
    };
    static Rendered Render(int16_t measure, int16_t startTick = 0, int16_t startBeat = 0)
    {
        Rendered r;
        PlaybackBuffer* buffer = RenderMeasureBuffer(PlaybackPerformance, DocumentMeasure(measure), measure,
                                                     startTick, startBeat, &r.duration);
        if (!buffer)
            return r;
        r.made = true;
        // Copies the fields before the event array; the events follow separately, as many as
        // EventCount says. Both copies are made before the buffer is handed back.
        memcpy(&r.header, buffer, offsetof(PlaybackBuffer, Events));
        r.events.assign(buffer->Events, buffer->Events + buffer->EventCount);
        // Back to the free list: queued and dropped at once.
        PLQueueUpPlaybackBuffer(buffer);
        PLStopTimer();
        return r;
    }
};

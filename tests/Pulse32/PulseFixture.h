// Pulse32 on the fake platform: outputs A (device 0) and B (device 1) open,
// every track playing with voice v on channel v, a message window set.
#ifndef STAVIO_TESTS_PULSE_FIXTURE_H
#define STAVIO_TESTS_PULSE_FIXTURE_H

#include "FakePulsePlatform.h"
#include "Pulse32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

// Gives each test a library that runs on a fake platform, with known ports, tracks and message
// window, and helpers that build its input. SetUp installs the fake before the first port call, so
// that no real device is opened. A test then fills buffers through MakeBuffer and the Add helpers,
// queues them itself and calls Start.
class PulseTest : public ::testing::Test {
protected:
    FakePulsePlatform fake;
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4242));

    void SetUp() override {
        PulseUsePlatform(&fake);
        PLAssignPort(kPortOutputA, 0);
        PLAssignPort(kPortOutputB, 1);
        PLAssignPort(kPortRecordInput, kDeviceNone);
        PLAssignPort(kPortSyncInput, kDeviceNone);
        ASSERT_EQ(PLSetupMIDI(kPortOutputA), 0);
        ASSERT_EQ(PLSetupMIDI(kPortOutputB), 0);
        for (int16_t track = 0; track < kTrackCount; ++track)
            SetTrack(track, 0, 0);
        PLSetMessageWindow(window);
        // Comes last, so that what the setup itself left in the fake does not count in a test.
        fake.Clear();
    }

    // The fake is a member and dies with the test object, so the library has to let go of it
    // first.
    void TearDown() override { PulseUsePlatform(nullptr); }

    // A play value of 255 sets all eight bits of each row; another value lets a test silence part
    // of a track.
    static void SetTrack(int16_t track, uint8_t output, int8_t transpose, uint8_t play = 255) {
        TrackSettings settings = {};
        settings.Output = output;
        settings.Transpose = transpose;
        for (auto& row : settings.Play)
            row = play;
        for (uint8_t voice = 0; voice < 8; ++voice)
            settings.Channel[voice] = voice;
        PLSetupTrack(track, &settings);
    }

    // A fresh buffer from the library with the given measure layout.
    static PlaybackBuffer* MakeBuffer(int16_t measure, int16_t beats = 4, int16_t clocksPerBeat = 240,
                                      int16_t tempo = 120) {
        PlaybackBuffer* buffer = nullptr;
        PLNewPlaybackBuffer(&buffer);
        EXPECT_NE(buffer, nullptr);
        buffer->Measure = measure;
        buffer->StartClock = 0;
        buffer->StartBeat = 0;
        buffer->ClocksPerBeat = clocksPerBeat;
        buffer->BeatsPerMeasure = beats;
        buffer->Tempo = tempo;
        buffer->EventCount = 0;
        return buffer;
    }

    static PlaybackEvent& AddEvent(PlaybackBuffer* buffer, int16_t time, uint8_t kind, uint8_t data1 = 0,
                                   uint8_t data2 = 0, uint8_t data3 = 0) {
        PlaybackEvent& event = buffer->Events[buffer->EventCount++];
        // Resets the fields the parameters do not cover, such as Duration, Voice and Track. The
        // caller can set them through the returned reference, which points into the buffer.
        event = PlaybackEvent{};
        event.Time = time;
        event.Kind = kind;
        event.Data1 = data1;
        event.Data2 = data2;
        event.Data3 = data3;
        return event;
    }

    static PlaybackEvent& AddNote(PlaybackBuffer* buffer, int16_t time, uint8_t note, int16_t duration,
                                  uint8_t voice = 0, uint8_t track = 0) {
        PlaybackEvent& event = AddEvent(buffer, time, kEventNote, note, 100, 64);
        event.Duration = duration;
        event.Voice = voice;
        event.Track = track;
        return event;
    }

    static void AddTempo(PlaybackBuffer* buffer, int16_t time, int16_t tempo) {
        // The tempo is split over two data bytes, low byte first: 300 is 0x012C, so Data1 is 0x2C
        // and Data2 is 0x01.
        AddEvent(buffer, time, kEventTempo, static_cast<uint8_t>(tempo & 0xFF),
                 static_cast<uint8_t>((tempo >> 8) & 0xFF));
    }

    void Start(int16_t countIn = 0, int32_t mode = kPlaying) { PLStartTimer(0, countIn, mode, 0, 0, 0); }
};

#endif

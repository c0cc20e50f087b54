// The playback bytes that new scores copy.
#pragma once

#include <cstdint>

// The sixteen playback bytes that new scores copy (the layout of the
// settings' PlaybackVelocities to HumanizeVelocities: eight velocity bounds,
// hairpin change, the PlaybackFlags byte, the two accent additions, three
// articulation percentages and humanizing); written by the Playback Settings
// dialog and the Tools panel's pedal question, never saved.
constexpr int kPlaybackSettingsBytes = 16;
constexpr int kPlaybackFlagsByte = 9;
extern uint8_t DefaultPlaybackSettings[kPlaybackSettingsBytes];

// The playback bytes that new scores copy (ScoreModel.h: `DefaultPlaybackSettings`,
// the layout of the settings' PlaybackVelocities to HumanizeVelocities: eight
// velocity bounds, hairpin change, the PlaybackFlags byte, the two accent
// additions, three articulation percentages and humanizing); written by the
// Playback Settings dialog and the Tools panel's pedal question, never saved.
#pragma once

#include "model/ScoreModel.h"

// The byte of `DefaultPlaybackSettings` that holds the PlaybackFlags.
constexpr int kPlaybackFlagsByte = 9;

#!/usr/bin/python3
# Reads every exported Standard MIDI File of a folder with mido, an independent reader that
# refuses data bytes above 127, and checks it against the JSON file kept beside it: format 1,
# 240 ticks a quarter note, the track count, the summed delta times of each track and messages
# that must stand at given absolute times.
import glob
import json
import os
import sys

import mido

folder = sys.argv[1]
files = sorted(glob.glob(os.path.join(folder, "*.mid")))
if not files:
    sys.exit("no exported files in " + folder)
failures = []
for path in files:
    name = os.path.basename(path)
    try:
        midi = mido.MidiFile(path)
    except Exception as error:   # mido refuses malformed files and data bytes above 127
        failures.append(f"{name}: mido cannot read it: {error}")
        continue
    with open(path[:-4] + ".json") as f:
        expect = json.load(f)
    if midi.type != 1 or midi.ticks_per_beat != 240:
        failures.append(f"{name}: type {midi.type}, division {midi.ticks_per_beat}")
    if len(midi.tracks) != expect["tracks"]:
        failures.append(f"{name}: {len(midi.tracks)} tracks, expected {expect['tracks']}")
        continue
    timed = []
    for t, track in enumerate(midi.tracks):
        now = 0
        messages = []
        for message in track:
            now += message.time
            raw = bytes(message.bytes())
            if not message.is_meta and any(b > 0x7F for b in raw[1:]):
                failures.append(f"{name}: track {t}: data byte above 127 in {raw.hex()}")
            messages.append((now, raw.hex().upper()))
        if not track or track[-1].type != "end_of_track":
            failures.append(f"{name}: track {t} does not end with end of track")
        timed.append(messages)
    for t, end in enumerate(expect["ends"]):
        if end >= 0 and timed[t][-1][0] != end:
            failures.append(f"{name}: track {t} ends at {timed[t][-1][0]}, expected {end}")
    for t, time, message in expect["contains"]:
        if (time, message) not in timed[t]:
            failures.append(f"{name}: track {t} lacks {message} at {time}")
    print(f"{name}: {len(midi.tracks)} tracks read")
for failure in failures:
    print("FAIL " + failure)
sys.exit(1 if failures else 0)

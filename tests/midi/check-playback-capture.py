#!/usr/bin/python3
# Decodes the MIDI messages a playback sent (one line each: milliseconds, then
# the message's bytes in hex) with mido, an independent reader, and compares
# its note-ons with those mido reads from the Standard MIDI File export of the
# same score: the same pitches on the same channels, each within 3 ms of the
# export's time by its tempo map.
import os
import sys

import mido

folder = sys.argv[1]
played = []
with open(os.path.join(folder, "capture.txt")) as f:
    for line in f:
        fields = line.split()
        if not fields:
            continue
        message = mido.Message.from_bytes(bytes.fromhex(fields[1]))
        if message.type == "note_on" and message.velocity > 0:
            played.append((float(fields[0]), message.channel, message.note))

exported = []
now = 0.0
for message in mido.MidiFile(os.path.join(folder, "score.mid")):
    now += message.time
    if message.type == "note_on" and message.velocity > 0:
        exported.append((now * 1000.0, message.channel, message.note))

failures = []
if not played:
    failures.append("no note-on in the capture")
if len(played) != len(exported):
    failures.append(f"{len(played)} note-ons played, {len(exported)} exported")
start = played[0][0] if played else 0.0
key = lambda n: (round(n[0]), n[1], n[2])
played = sorted(((t - start, c, p) for t, c, p in played), key=key)
exported = sorted(exported, key=key)
for (pt, pc, pp), (et, ec, ep) in zip(played, exported):
    if (pc, pp) != (ec, ep) or abs(pt - et) > 3.0:
        failures.append(f"played channel {pc} note {pp} at {pt:.1f} ms, exported channel {ec} note {ep} at {et:.1f} ms")
if failures:
    print("\n".join(failures[:20]))
    sys.exit(1)
print(f"{len(played)} note-ons agree with the export")

#!/usr/bin/python3
"""Writes the Standard MIDI File fixtures of the import tests with python3-mido (Debian's
python3-mido 1.2.10; mido writes running status) and, for every fixture, mido's own reading of
it: one line per note with the track, channel, pitch, start and end in file ticks, velocity and
release velocity. Notes are paired as the program pairs them: a note-off (or a note-on of
velocity 0) ends the latest note of its pitch and channel that is still sounding.

    /usr/bin/python3 tests/data/midi/make-fixtures.py

Run from anywhere; it rewrites the .mid and .notes files beside itself. foreign-chunks.mid is a
mido file with two chunks of another id spliced in by hand; every other file is mido's output.
"""
import os
import random
import mido
from mido import Message, MetaMessage, MidiFile, MidiTrack

HERE = os.path.dirname(os.path.abspath(__file__))


def track(*messages):
    t = MidiTrack()
    t.extend(messages)
    return t


def note(pitch, start_delta, length, channel=0, velocity=90, release=64):
    """A note-on after start_delta and its note-off length ticks later."""
    return [Message('note_on', note=pitch, velocity=velocity, channel=channel, time=start_delta),
            Message('note_off', note=pitch, velocity=release, channel=channel, time=length)]


def conductor(*messages):
    return track(MetaMessage('track_name', name='Conductor', time=0), *messages)


def save(name, mid):
    path = os.path.join(HERE, name)
    mid.save(path)
    write_notes(name, path)


def write_notes(name, path):
    """mido's reading of the file: its notes in file ticks."""
    mid = MidiFile(path)
    lines = []
    for index, t in enumerate(mid.tracks):
        now = 0
        sounding = {}
        for msg in t:
            now += msg.time
            if msg.type == 'note_on' and msg.velocity > 0:
                sounding.setdefault((msg.channel, msg.note), []).append((now, msg.velocity))
            elif msg.type in ('note_off', 'note_on'):
                waiting = sounding.get((msg.channel, msg.note))
                if waiting:
                    start, velocity = waiting.pop()
                    release = msg.velocity if msg.type == 'note_off' else 0
                    lines.append((index, msg.channel, msg.note, start, now, velocity, release))
    with open(os.path.join(HERE, name[:-4] + '.notes'), 'w') as out:
        out.write('# track channel pitch start end velocity release (file ticks, division %d)\n'
                  % mid.ticks_per_beat)
        for line in sorted(lines):
            out.write(' '.join(str(v) for v in line) + '\n')


def tracks66():
    # A conductor and 65 staff tracks, one note each.
    mid = MidiFile(type=1, ticks_per_beat=480)
    mid.tracks.append(conductor())
    for i in range(65):
        mid.tracks.append(track(MetaMessage('track_name', name='Staff %d' % (i + 1), time=0),
                                *note(40 + i % 40, 0, 480, channel=i % 16)))
    save('tracks66.mid', mid)


def tempi():
    # 100000 us -> 600 clamped to 400 in measure 0, 1000000 -> 60 in measure 1, 0 in measure 2
    # ignored, 2000000 -> 30 in the middle of measure 3.
    mid = MidiFile(type=1, ticks_per_beat=480)
    mid.tracks.append(conductor(MetaMessage('set_tempo', tempo=100000, time=0),
                                MetaMessage('set_tempo', tempo=1000000, time=1920),
                                MetaMessage('set_tempo', tempo=0, time=1920),
                                MetaMessage('set_tempo', tempo=2000000, time=1920 + 960)))
    notes = []
    for m in range(4):
        notes += note(60 + m, 0 if m == 0 else 1440, 480)
    mid.tracks.append(track(*notes))
    save('tempi.mid', mid)


def meters():
    # 6/8 with 24 clocks a click in measure 0 (720/240), 6/8 with 36 clocks in measure 1
    # (720/360); measure 2 copies measure 1. Then the time signatures that give no measure are
    # ignored: numerator 0 (measure 3) and denominator 2^16 (measure 4); measure 5 is 3/4 with 48
    # clocks, which do not divide the measure (720/240). The first has 0 thirty-second notes a quarter, which leaves the times.
    mid = MidiFile(type=1, ticks_per_beat=240)
    mid.tracks.append(conductor(
        MetaMessage('time_signature', numerator=6, denominator=8, clocks_per_click=24,
                    notated_32nd_notes_per_beat=0, time=0),
        MetaMessage('time_signature', numerator=6, denominator=8, clocks_per_click=36,
                    notated_32nd_notes_per_beat=8, time=720),
        MetaMessage('time_signature', numerator=0, denominator=4, clocks_per_click=24,
                    notated_32nd_notes_per_beat=8, time=1440),
        MetaMessage('time_signature', numerator=4, denominator=65536, clocks_per_click=24,
                    notated_32nd_notes_per_beat=8, time=720),
        MetaMessage('time_signature', numerator=3, denominator=4, clocks_per_click=48,
                    notated_32nd_notes_per_beat=8, time=720)))
    notes = []
    for m in range(7):
        notes += note(67, 0 if m == 0 else 360, 360)
    mid.tracks.append(track(*notes))
    save('meters.mid', mid)


def multiplier(name, per_quarter):
    # A 4/4 time signature in measure 0 with the given 32nds a quarter; a note on beat 3 of
    # measure 0 in file ticks.
    mid = MidiFile(type=1, ticks_per_beat=480)
    mid.tracks.append(conductor(MetaMessage('time_signature', numerator=4, denominator=4,
                                            clocks_per_click=24,
                                            notated_32nd_notes_per_beat=per_quarter, time=0)))
    mid.tracks.append(track(*note(72, 960, 240)))
    save(name, mid)


def channels():
    # Format 0: a name before the first channel message, then channel 10 and channel 1.
    mid = MidiFile(type=0, ticks_per_beat=96)
    mid.tracks.append(track(MetaMessage('track_name', name='Whole Song', time=0),
                            *note(36, 0, 96, channel=9),
                            *note(64, 0, 96, channel=0),
                            *note(38, 0, 96, channel=9)))
    save('channels.mid', mid)


def refused():
    mid = MidiFile(type=2, ticks_per_beat=480)
    mid.tracks.append(track(*note(60, 0, 480)))
    save('format2.mid', mid)
    # 25 frames a second, 40 ticks a frame.
    mid = MidiFile(type=1, ticks_per_beat=-(25 << 8) + 40)
    mid.tracks.append(conductor())
    mid.tracks.append(track(*note(60, 0, 480)))
    save('timecode.mid', mid)
    mid = MidiFile(type=1, ticks_per_beat=480)
    mid.tracks.append(conductor(MetaMessage('set_tempo', tempo=400000, time=0)))
    save('conductor-only.mid', mid)
    # Past the last measure a score holds: division 1 and a note 2^28 - 1 quarters on.
    mid = MidiFile(type=1, ticks_per_beat=1)
    mid.tracks.append(conductor())
    mid.tracks.append(track(*note(60, 0, 1), *note(62, 0x0FFFFFFF, 1)))
    save('far.mid', mid)


def performance():
    # Running status across the notes of one channel; a note-on of velocity 0 ends a note; two
    # overlapping notes of one pitch, the first note-off ending the later; a note-off with no
    # note; program, volume and bank at the start of the track and again later; All Notes Off and
    # polyphonic pressure, which the record filter never keeps; pitch bend and channel pressure.
    mid = MidiFile(type=1, ticks_per_beat=480)
    mid.tracks.append(conductor())
    mid.tracks.append(track(
        MetaMessage('track_name', name='Violin', time=0),
        Message('program_change', program=40, channel=2, time=0),
        Message('control_change', control=7, value=100, channel=2, time=0),
        Message('control_change', control=0, value=3, channel=2, time=0),
        Message('control_change', control=32, value=5, channel=2, time=0),
        Message('note_on', note=60, velocity=100, channel=2, time=0),
        Message('note_on', note=60, velocity=80, channel=2, time=120),
        Message('note_off', note=60, velocity=30, channel=2, time=120),
        Message('note_on', note=64, velocity=70, channel=2, time=0),
        Message('note_off', note=60, velocity=0, channel=2, time=240),
        Message('note_on', note=64, velocity=0, channel=2, time=0),
        Message('note_off', note=62, velocity=64, channel=2, time=20),
        Message('program_change', program=41, channel=2, time=100),
        Message('control_change', control=123, value=0, channel=2, time=0),
        Message('polytouch', note=60, value=50, channel=2, time=0),
        Message('pitchwheel', pitch=1000, channel=2, time=0),
        Message('aftertouch', value=33, channel=2, time=0)))
    # A name after the start names nothing; a long text is cut at 1023 bytes.
    mid.tracks.append(track(*note(50, 0, 480, channel=3),
                            MetaMessage('track_name', name='Late', time=0)))
    mid.tracks.append(track(MetaMessage('text', text='x' * 1500, time=0),
                            *note(52, 0, 480, channel=4)))
    save('performance.mid', mid)


def song():
    # Four staves of notes over twelve measures of 4/4, 3/4 and 2/2 at division 384: chords,
    # overlapping notes, notes over barlines, with controllers and pitch bend between them.
    rng = random.Random(20261217)
    mid = MidiFile(type=1, ticks_per_beat=384)
    q = 384
    mid.tracks.append(conductor(
        MetaMessage('time_signature', numerator=4, denominator=4, clocks_per_click=24,
                    notated_32nd_notes_per_beat=8, time=0),
        MetaMessage('set_tempo', tempo=600000, time=0),
        MetaMessage('time_signature', numerator=3, denominator=4, clocks_per_click=24,
                    notated_32nd_notes_per_beat=8, time=4 * 4 * q),
        MetaMessage('set_tempo', tempo=450000, time=3 * q // 2),
        MetaMessage('time_signature', numerator=2, denominator=2, clocks_per_click=48,
                    notated_32nd_notes_per_beat=8, time=4 * 3 * q - 3 * q // 2)))
    # Measure starts in file ticks: 4 of 4/4, 4 of 3/4, 4 of 2/2.
    starts = [m * 4 * q for m in range(4)] + [16 * q + m * 3 * q for m in range(4)] + \
             [28 * q + m * 4 * q for m in range(5)]
    end_of_song = starts[-1]
    for staff in range(4):
        channel = staff
        events = []   # (absolute tick, order, message)
        busy = {}
        for _ in range(36):
            start = rng.randrange(0, end_of_song - q)
            length = rng.choice([q // 4, q // 2, q, q + q // 2, 2 * q, 5 * q // 3, 3 * q]) + rng.randrange(-7, 8)
            end = min(start + length, end_of_song)
            # A note over a barline starts well before it (a note played just before a barline
            # starts on the next measure in transcription).
            barline = min(s for s in starts if s > start)
            score_start, score_end, score_barline = start * 240 // q, end * 240 // q, barline * 240 // q
            if score_end >= score_barline and score_barline - score_start <= 60:
                continue
            pitch = 48 + 12 * (staff % 3) + rng.randrange(0, 24)
            # Notes of one pitch do not overlap here (two tied notes of one pitch over one barline
            # cannot be told apart in the score; performance.mid has overlapping notes).
            if any(s < end and start < e for s, e in busy.get(pitch, [])):
                continue
            busy.setdefault(pitch, []).append((start, end))
            events.append((start, 1, Message('note_on', note=pitch, velocity=rng.randrange(20, 128),
                                             channel=channel)))
            events.append((end, 0, Message('note_off', note=pitch, velocity=rng.randrange(0, 128),
                                           channel=channel)))
        for _ in range(6):
            at = rng.randrange(q, end_of_song - q)
            events.append((at, 2, Message('control_change', control=1, value=rng.randrange(128),
                                          channel=channel)))
            events.append((at + 7, 2, Message('pitchwheel', pitch=rng.randrange(-8192, 8192),
                                              channel=channel)))
        events.sort(key=lambda e: (e[0], e[1]))
        t = MidiTrack()
        t.append(MetaMessage('track_name', name='Part %d' % (staff + 1), time=0))
        t.append(Message('program_change', program=staff * 8, channel=channel, time=0))
        now = 0
        for at, _, msg in events:
            t.append(msg.copy(time=at - now))
            now = at
        mid.tracks.append(t)
    save('song.mid', mid)


def foreign_chunks():
    # A mido file with a chunk of another id before the first track and one between the tracks.
    mid = MidiFile(type=1, ticks_per_beat=480)
    mid.tracks.append(conductor())
    mid.tracks.append(track(*note(60, 0, 480)))
    mid.tracks.append(track(*note(64, 0, 480)))
    path = os.path.join(HERE, 'foreign-chunks.mid')
    mid.save(path)
    # mido reads no chunks of other ids: its notes are read before the splice.
    write_notes('foreign-chunks.mid', path)
    data = open(path, 'rb').read()
    chunks, at = [], 14
    while at < len(data):
        length = int.from_bytes(data[at + 4:at + 8], 'big')
        chunks.append(data[at:at + 8 + length])
        at += 8 + length
    foreign = b'XFIH' + (6).to_bytes(4, 'big') + b'MTrk\x00\x00'
    other = b'Junk' + (3).to_bytes(4, 'big') + b'\x90\x3c\x40'
    spliced = data[:14] + foreign + chunks[0] + chunks[1] + other + chunks[2]
    open(path, 'wb').write(spliced)


def main():
    tracks66()
    tempi()
    meters()
    multiplier('multiplier-16.mid', 16)
    multiplier('multiplier-4.mid', 4)
    channels()
    refused()
    performance()
    song()
    foreign_chunks()


if __name__ == '__main__':
    main()

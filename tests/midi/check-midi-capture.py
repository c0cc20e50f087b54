#!/usr/bin/env python3
"""Reads the MIDI bytes a test program captured from the virtual MIDI device
with python3-mido: every byte must belong to a well-formed message."""
import pathlib
import sys

import mido


def main(folder):
    files = sorted(pathlib.Path(folder).glob("*.bin"))
    if not files:
        print("no captures in", folder)
        return 1
    failed = 0
    for path in files:
        data = path.read_bytes()
        parser = mido.Parser()
        parser.feed(data)
        messages = list(parser)
        again = b"".join(bytes(m.bin()) for m in messages)
        if again != data:
            print(f"{path.name}: {len(data)} bytes read as {len(messages)} messages of {len(again)} bytes")
            failed = 1
        for m in messages:
            if any(b >= 0x80 for b in m.bytes()[1:]):
                print(f"{path.name}: data byte of 0x80 or more in {m}")
                failed = 1
        print(f"{path.name}: {len(messages)} messages")
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

"""32 x 32 two-colour cursors drawn as rows of characters, written as .cur files; shared by the
scripts that draw the program's cursors."""
import struct


def write_cursor(path, rows, hotspot):
    """rows: 32 strings of 32 characters: '#' black, 'o' white, anything else transparent."""
    xor = bytearray()
    andm = bytearray()
    for y in range(31, -1, -1):
        xb = 0
        ab = 0
        for x in range(32):
            c = rows[y][x] if x < len(rows[y]) else ' '
            bit = 1 << (31 - x)
            if c == 'o':
                xb |= bit
            elif c != '#':
                ab |= bit
        xor += struct.pack('>I', xb)
        andm += struct.pack('>I', ab)
    info = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = info + palette + xor + andm
    header = struct.pack('<HHH', 0, 2, 1)
    entry = struct.pack('<BBBBHHII', 32, 32, 2, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    with open(path, 'wb') as f:
        f.write(header + entry + image)

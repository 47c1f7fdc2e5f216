#!/usr/bin/env python3
"""Writes fuzz/corpus/fuzz_handlers: one valid input per client and internal
message, in the handler target's form (sender slot, sender state, u16 id,
payload), with the payload in the wire's conventions: big-endian numbers,
blocks (vectors, quaternions, sync records) as their reversed memory image.
Run from the repository's top folder after a change of a message's layout."""
import os
import struct

FOLDER = "fuzz/corpus/fuzz_handlers"

# Sender state byte: join state in bits 0-1, life in bits 2-4, admin bit 5.
NO_PLAYER_CONNECTED = 0x01
NOT_SPAWNED = 0x02 | (1 << 2)
ON_FOOT = 0x02 | (2 << 2)
DRIVER = 0x02 | (3 << 2)
PASSENGER = 0x02 | (4 << 2)
SYNCER = 0x02 | (5 << 2)
ADMIN = 0x20
EMPTY_SLOT = 4


def u8(v): return struct.pack(">B", v)
def u16(v): return struct.pack(">H", v)
def u32(v): return struct.pack(">I", v)
def f64(v): return struct.pack(">d", v)
def block(fmt, *values): return struct.pack("<" + fmt, *values)[::-1]
def vec3(x, y, z): return block("fff", x, y, z)
def quat(x, y, z, w): return block("ffff", x, y, z, w)
def text8(s): return u8(len(s)) + s
def text16(s): return u16(len(s)) + s
def text32(s): return u32(len(s)) + s


def record(size, fill=0):
    return bytes([fill]) * size


def join_request():
    # magic, version, name, password, then one bit per unique id ahead of it.
    head = u32(0x030DC532) + u32(66215) + text8(b"seed") + text8(b"")
    bits = "1" + format(len(b"uid-one"), "08b") + "".join(format(c, "08b") for c in b"uid-one")
    bits += "1" + format(len(b"uid-two"), "08b") + "".join(format(c, "08b") for c in b"uid-two")
    bits += "0" * (-len(bits) % 8)
    return head + bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def push_notice():
    return bytes([127, 0, 0, 1]) + u16(50000) + u16(1) + u8(0)


SEEDS = {
    145: (0, ON_FOOT, b""),
    146: (EMPTY_SLOT, 0, b""),
    147: (0, ON_FOOT, u32(0) + record(40)),
    148: (0, ON_FOOT, u32(0) + record(40) + record(24)),
    149: (0, DRIVER, u32(0) + record(9) + record(59)),
    150: (0, PASSENGER, u32(0) + record(5)),
    151: (0, SYNCER, u16(1) + u16(0) + record(59)),
    152: (EMPTY_SLOT, NO_PLAYER_CONNECTED, join_request()),
    153: (0, ON_FOOT, u8(1)),
    154: (0, ON_FOOT, text16(b"client data")),
    155: (0, ON_FOOT, b""),
    156: (0, ON_FOOT, b""),
    157: (0, ON_FOOT, b""),
    158: (0, ON_FOOT, text32(b"fuzz")),
    159: (0, ON_FOOT | ADMIN, u8(1)),
    160: (0, ON_FOOT | ADMIN, u8(2)),
    161: (0, ON_FOOT, text16(b"hello")),
    162: (0, ON_FOOT, u8(1) + text16(b"psst")),
    163: (0, ON_FOOT, text16(b"/help")),
    164: (2, NOT_SPAWNED, u8(1)),
    165: (2, NOT_SPAWNED, b""),
    166: (2, NOT_SPAWNED, b""),
    167: (0, ON_FOOT, u8(0) + u8(1) + u8(3)),
    168: (0, ON_FOOT, u8(1) + u8(2)),
    169: (0, ON_FOOT, u32(7) + u8(1) + u8(2)),
    170: (0, ON_FOOT, u16(1) + u8(1) + u8(0) + u8(0)),
    171: (0, ON_FOOT, b""),
    172: (0, ON_FOOT, u8(1) + u8(2) + u8(3)),
    173: (0, ON_FOOT, u8(22) + vec3(1.0, 2.0, 10.0) + vec3(5.0, 0.0, 10.0)),
    174: (0, ON_FOOT, u8(35) + vec3(0.0, 0.0, 10.0) + vec3(1.0, 0.0, 0.0) + quat(0, 0, 0, 1)),
    175: (0, ON_FOOT, u16(0) + vec3(5.0, 0.0, 10.0) + u16(1)),
    176: (0, ON_FOOT, u8(22)),
    177: (0, ON_FOOT, u32((1 << 11) | 0)),
    178: (0, SYNCER, u16(1) + u32(0) + u8(0)),
    179: (0, SYNCER, u16(1) + u8(1)),
    180: (0, ON_FOOT, u16(1) + u8(11)),
    181: (0, ON_FOOT, u16(0) + u8(22)),
    182: (0, ON_FOOT, u16(0)),
    183: (0, ON_FOOT, u8(0) + u8(1)),
    184: (0, ON_FOOT, u8(1) + u16(1) + bytes(range(20))),
    185: (0, ON_FOOT, f64(1.5)),
    186: (0, ON_FOOT, u16(0) + b"\x80"),
    187: (0, ON_FOOT, u16(0) + b"\x80"),
    256: (0, ON_FOOT, push_notice()),
}


def main():
    os.makedirs(FOLDER, exist_ok=True)
    for message_id, (slot, state, payload) in SEEDS.items():
        with open(os.path.join(FOLDER, "seed-%d" % message_id), "wb") as out:
            out.write(bytes([slot, state]) + u16(message_id) + payload)


if __name__ == "__main__":
    main()

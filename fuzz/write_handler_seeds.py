#!/usr/bin/env python3
"""Writes fuzz/corpus/fuzz_handlers: one valid input per client and internal
message, in the handler target's form (sender slot, sender state, u16 id,
payload), with the payload in the wire's conventions: big-endian numbers,
blocks (vectors, quaternions, sync records) as their reversed memory image.
The messages' ids and names come from the rows of server/net/client_messages.h,
and every row must have a seed here. Run from the repository's top folder
after a change of a message's layout or of the list.

That the seeds reach their handlers shows in the fuzz build's coverage:
  build/fuzz/fuzz/fuzz_handlers -runs=0 -print_coverage=1 fuzz/corpus/fuzz_handlers
lists each Handle* function among COVERED_FUNC."""
import os
import re
import struct

FOLDER = "fuzz/corpus/fuzz_handlers"
MESSAGE_LIST = "server/net/client_messages.h"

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
    "ConnectionEnded": (0, ON_FOOT, b""),
    "ConnectionOpened": (EMPTY_SLOT, 0, b""),
    "OnFootSync": (0, ON_FOOT, u32(0) + record(40)),
    "AimSync": (0, ON_FOOT, u32(0) + record(40) + record(24)),
    "DriverSync": (0, DRIVER, u32(0) + record(9) + record(59)),
    "PassengerSync": (0, PASSENGER, u32(0) + record(5)),
    "UnoccupiedVehicleSync": (0, SYNCER, u16(1) + u16(0) + record(59)),
    "PlayerJoinRequest": (EMPTY_SLOT, NO_PLAYER_CONNECTED, join_request()),
    "PlayerQuit": (0, ON_FOOT, u8(1)),
    "ClientData": (0, ON_FOOT, text16(b"client data")),
    "ClientFlagSet": (0, ON_FOOT, b""),
    "ClientFlagClear": (0, ON_FOOT, b""),
    "ScoreListRequest": (0, ON_FOOT, b""),
    "AdminLogin": (0, ON_FOOT, text32(b"fuzz")),
    "AdminKick": (0, ON_FOOT | ADMIN, u8(1)),
    "AdminBan": (0, ON_FOOT | ADMIN, u8(2)),
    "ChatMessage": (0, ON_FOOT, text16(b"hello")),
    "PrivateMessage": (0, ON_FOOT, u8(1) + text16(b"psst")),
    "CommandMessage": (0, ON_FOOT, text16(b"/help")),
    "ClassRequest": (2, NOT_SPAWNED, u8(1)),
    "SpawnRequest": (2, NOT_SPAWNED, b""),
    "SpawnDone": (2, NOT_SPAWNED, b""),
    "DeathReport": (0, ON_FOOT, u8(0) + u8(1) + u8(3)),
    "PlayerRelayA": (0, ON_FOOT, u8(1) + u8(2)),
    "PlayerRelayB": (0, ON_FOOT, u32(7) + u8(1) + u8(2)),
    "EnterVehicleRequest": (0, ON_FOOT, u16(1) + u8(1) + u8(0) + u8(0)),
    "EnterVehicleAbort": (0, ON_FOOT, b""),
    "PlayerRelayC": (0, ON_FOOT, u8(1) + u8(2) + u8(3)),
    "ShotReport": (0, ON_FOOT, u8(22) + vec3(1.0, 2.0, 10.0) + vec3(5.0, 0.0, 10.0)),
    "ProjectileLaunch": (0, ON_FOOT,
                         u8(35) + vec3(0.0, 0.0, 10.0) + vec3(1.0, 0.0, 0.0) + quat(0, 0, 0, 1)),
    "ProjectileHit": (0, ON_FOOT, u16(0) + vec3(5.0, 0.0, 10.0) + u16(1)),
    "WeaponDropped": (0, ON_FOOT, u8(22)),
    "PickupAttempt": (0, ON_FOOT, u32((1 << 11) | 0)),
    "VehicleExploded": (0, SYNCER, u16(1) + u32(0) + u8(0)),
    "VehicleFlag8Report": (0, SYNCER, u16(1) + u8(1)),
    "VehicleChannelChange": (0, ON_FOOT, u16(1) + u8(11)),
    "ObjectShot": (0, ON_FOOT, u16(0) + u8(22)),
    "ObjectTouch": (0, ON_FOOT, u16(0)),
    "KeyBindEvent": (0, ON_FOOT, u8(0) + u8(1)),
    "FileRequest": (0, ON_FOOT, u8(1) + u16(1) + bytes(range(20))),
    "ClientStatReport": (0, ON_FOOT, f64(1.5)),
    "CheckpointEvent": (0, ON_FOOT, u16(0) + b"\x80"),
    "SphereEvent": (0, ON_FOOT, u16(0) + b"\x80"),
    "FilePushesComplete": (0, ON_FOOT, push_notice()),
}


def read_message_ids():
    """The id of every message name, from the X(id, name, guard, internal)
    rows of the list."""
    with open(MESSAGE_LIST) as header:
        rows = re.findall(r"^\s*X\((\d+), (\w+), \w+, (?:true|false)\)", header.read(), re.M)
    return {name: int(message_id) for message_id, name in rows}


def main():
    ids = read_message_ids()
    missing = sorted(set(ids) - set(SEEDS))
    unknown = sorted(set(SEEDS) - set(ids))
    if missing or unknown:
        raise SystemExit("seeds and %s differ: no seed for %s; no row for %s"
                         % (MESSAGE_LIST, missing, unknown))
    os.makedirs(FOLDER, exist_ok=True)
    for name, (slot, state, payload) in SEEDS.items():
        message_id = ids[name]
        with open(os.path.join(FOLDER, "seed-%d" % message_id), "wb") as out:
            out.write(bytes([slot, state]) + u16(message_id) + payload)


if __name__ == "__main__":
    main()

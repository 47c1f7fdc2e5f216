// Key bindings: 50 slots of up to three keys that every player is sent. A
// client reports the press of a binding (and its release, for bindings that
// ask for it) and the plugins are told. Changes are collected and broadcast
// once per frame, so several changes of one slot in a frame travel as one
// entry with the last values.
#pragma once

#include <cstdint>

#include "server/entities/display_hooks.h"

constexpr uint32_t kKeyBindCount = 50;
// The whole payload of the clear form of 221.
constexpr uint8_t KEY_BINDS_CLEAR = 0xFF;

struct KeyBind {
    uint8_t bDirty = 0;      // changed since the last broadcast
    uint8_t bOnRelease = 0;  // the release is reported as well as the press
    uint32_t nKey1 = 0;      // key codes, sent as their low bytes
    uint32_t nKey2 = 0;
    uint32_t nKey3 = 0;

    // A slot whose three keys are 0 is free.
    bool IsBound() const { return nKey1 != 0 || nKey2 != 0 || nKey3 != 0; }
};

// The clear form of 221: the single byte 255.
void WriteKeyBindsClear(COutgoingMessage* out);

class CKeyBindTable {
public:
    explicit CKeyBindTable(const DisplayHooks* pHooks) : m_pHooks(pHooks) {}

    // False for a slot above 49; otherwise stores the binding, marks it for
    // the next broadcast and answers true. Three zero keys remove it.
    bool Set(uint32_t slot, bool onRelease, int32_t key1, int32_t key2, int32_t key3);
    // The lowest free slot, or -1.
    int32_t GetFreeSlot() const;
    // A slot above 49 clears out's flag and keys and answers false.
    bool Get(uint32_t slot, KeyBind* out) const;
    // Every slot zero, then the clear form to every connection.
    void ClearAll();
    // The full list of bound slots; nothing when no slot is bound.
    void SendAllTo(CPlayer* pPlayer);
    // Once per frame: the changed slots in one message to every connection.
    void BroadcastChanges();
    // A client's report: a press (down 1) raises the press event; any other
    // value is a release, raised only for bindings that ask for it. False,
    // raising nothing, for a player id without a player, a slot above 49 or
    // a free slot.
    bool OnKeyEvent(uint8_t playerId, uint8_t slot, uint8_t down);
    // The same for the player itself (null: no player).
    bool OnPlayerKeyEvent(CPlayer* pPlayer, uint8_t slot, uint8_t down);

private:
    bool AnyBound() const;

    const DisplayHooks* m_pHooks;
    KeyBind m_aBinds[kKeyBindCount];
    bool m_bChanged = false;
};

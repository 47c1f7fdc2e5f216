// Which file sets are being pushed to each player, so that the download
// state ends when the player's last outstanding set has gone out. Sets are
// kept per player key: a completion that arrives after its player left can
// never match the next player of the same slot, whose key differs.
#pragma once

#include <cstdint>

class CDownloadTracker {
public:
    // A client may have this many sets in flight; a further request is
    // refused, so that one client cannot queue pushes without end.
    static constexpr int MAX_OUTSTANDING_SETS = 4;
    static constexpr int SLOTS = 100;

    CDownloadTracker() = default;

    // Records a set being pushed to the player. Answers false, recording
    // nothing, when the player already has the most sets outstanding.
    bool Begin(uint32_t playerKey, uint16_t setId);
    // The set has gone out. Answers true when it was the player's last
    // outstanding one; false when others remain or the player had no such
    // set (a late or repeated notice).
    bool Complete(uint32_t playerKey, uint16_t setId);
    // Counts every outstanding set of the player as gone out; answers
    // whether there was any.
    bool EndAll(uint32_t playerKey);
    int GetOutstanding(uint32_t playerKey) const;

private:
    struct SlotSets {
        uint32_t nKey = 0;
        int nCount = 0;
        uint16_t anSetIds[MAX_OUTSTANDING_SETS] = {};
    };

    // The sets of the player, or null for a key outside the slots. The
    // entry of a slot's earlier player is reset on first use by a new key.
    SlotSets* Claim(uint32_t playerKey);
    // The sets of the player when its slot's entry is its own.
    const SlotSets* Find(uint32_t playerKey) const;
    SlotSets* Find(uint32_t playerKey) {
        return const_cast<SlotSets*>(static_cast<const CDownloadTracker*>(this)->Find(playerKey));
    }

    SlotSets m_aSlots[SLOTS];
};

// Which file sets are being pushed to which player, so that the download
// state ends when the player's last outstanding set has gone out.
//
// The transport reports the end of a push by address and set id only. Each
// push is therefore recorded with the key of the player it serves, and a
// report ends the oldest push recorded for that address and set id: a
// report that arrives after its player left ends that player's record, and
// never the set of a later player in the same slot, even one that reuses
// the address and the set id.
#pragma once

#include <cstdint>
#include <vector>

#include "transport/rak_net_types.h"

class CDownloadTracker {
public:
    // A client may have this many sets in flight; a further request is
    // refused, so that one client cannot queue pushes without end. What the
    // server holds for them is bounded by the transfer: a set is a list of
    // names and paths until its parts are read, a connection holds at most
    // one part of 1 MiB (and the set headers) that it has not acknowledged,
    // and all connections together at most 8 MiB
    // (RakNet::FileListTransfer::kMaxBytesInFlight).
    static constexpr int MAX_OUTSTANDING_SETS = 4;

    CDownloadTracker() = default;

    // Records a push of the set to the player at the address. Answers
    // false, recording nothing, when the player already has the most sets
    // outstanding.
    bool Begin(uint32_t playerKey, uint16_t setId, const RakNet::SystemAddress& address);
    // The push of the set to the address has ended. Answers the key of the
    // player it served (0 when none was recorded), and in last whether that
    // was the player's last outstanding set.
    uint32_t Complete(const RakNet::SystemAddress& address, uint16_t setId, bool* last);
    // Counts every outstanding set of the player served at the address as
    // gone out: of the player of that set when a set id is given, else of
    // the player of the address's oldest push. Answers that player's key,
    // 0 when nothing was outstanding.
    uint32_t EndAllAt(const RakNet::SystemAddress& address);
    uint32_t EndAllAt(const RakNet::SystemAddress& address, uint16_t setId);
    // Counts every outstanding set of the player as gone out; answers
    // whether there was any.
    bool EndAll(uint32_t playerKey);
    int GetOutstanding(uint32_t playerKey) const;

private:
    struct Push {
        uint32_t nKey;
        uint16_t nSetId;
        RakNet::SystemAddress address;
    };

    // The oldest push to the address (of the set, when bSetGiven).
    std::vector<Push>::iterator FindOldest(const RakNet::SystemAddress& address, bool bSetGiven,
                                           uint16_t setId);
    uint32_t EndAllOf(std::vector<Push>::iterator it);

    // Oldest first.
    std::vector<Push> m_aPushes;
};

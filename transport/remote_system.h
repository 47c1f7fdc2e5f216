// One connection slot of the peer. The network thread owns the slot; the
// fields the application may read (activity, address, GUID, mode, ping
// samples) are written under the peer's slot lock, and `m_nMode` is atomic
// because a silent close from the application marks it directly.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "transport/rak_net_types.h"
#include "transport/reliability_layer.h"

namespace RakNet {

enum ConnectMode : uint8_t {
    CM_NO_ACTION = 0,
    // Closing after our own notice: released once everything is acknowledged.
    CM_DISCONNECT_ASAP,
    // Closing without telling the application (wrong password and the like).
    CM_DISCONNECT_ASAP_SILENTLY,
    // The peer sent its notice: released once our acknowledgements are out.
    CM_DISCONNECT_ON_NO_ACK,
    CM_REQUESTED_CONNECTION,         // client: connection request sent
    CM_HANDLING_CONNECTION_REQUEST,  // server: accepted, awaiting the client's answer
    CM_UNVERIFIED_SENDER,            // server: slot taken, awaiting the connection request
    CM_CONNECTED,
    // The application closed without a notice: released at the next update.
    CM_CLOSE_AT_ONCE
};

struct RemoteSystem {
    static const int kPingSamples = 5;

    std::atomic<bool> m_bActive{false};
    std::atomic<uint8_t> m_nMode{CM_NO_ACTION};
    // Kept after the slot is released, so late lookups by address still map
    // to the slot, until the slot is reused.
    SystemAddress m_Address;
    RakNetGUID m_Guid;
    bool m_bWeInitiated = false;
    bool m_bDirty = false;
    uint16_t m_nMtu = 576;
    TimeMS m_nConnectionTime = 0;
    TimeMS m_nNextPingTime = 0;
    TimeMS m_nCloseStartTime = 0;
    TimeMS m_nTimeoutMs = 10000;
    uint16_t m_aPings[kPingSamples] = {0};
    int m_nPingCount = 0;
    int m_nPingIndex = 0;
    int m_nLastPing = -1;
    int m_nLowestPing = -1;
    // Bytes of this connection's messages waiting for Receive (low half)
    // under the connection's number on this slot (high half), so that a
    // message of an earlier connection, taken later, is not counted off a
    // new one. Charged by the network thread, discharged by Receive.
    std::atomic<uint64_t> m_nQueuedBytes{0};
    // Network thread: charged for packets not yet handed over, added to
    // m_nQueuedBytes in one step as the batch is handed over.
    uint32_t m_nUnflushedCharge = 0;
    std::unique_ptr<ReliabilityLayer> m_pLayer;
};

}  // namespace RakNet

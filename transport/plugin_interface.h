// Base of the objects that attach to a peer and see its traffic first (the
// file-list transfer is one). The peer calls Update once per Receive and
// offers every packet to OnReceive before it reaches the application.
#pragma once

#include "transport/rak_net_types.h"

namespace RakNet {

class RakPeerInterface;

enum PluginReceiveResult {
    // The plugin used the packet; the peer frees it.
    RR_STOP_PROCESSING_AND_DEALLOCATE = 0,
    // Offer the packet to the next plugin, then to the application.
    RR_CONTINUE_PROCESSING,
    // The plugin keeps the packet and frees it itself later.
    RR_STOP_PROCESSING
};

enum PI2_LostConnectionReason {
    LCR_CLOSED_BY_USER,
    LCR_DISCONNECTION_NOTIFICATION,
    LCR_CONNECTION_LOST
};

class PluginInterface2 {
public:
    virtual ~PluginInterface2() = default;
    virtual void OnAttach() {}
    virtual void OnDetach() {}
    // Runs on the application's thread at the start of each Receive.
    virtual void Update() {}
    virtual PluginReceiveResult OnReceive(Packet* /*packet*/) { return RR_CONTINUE_PROCESSING; }
    virtual void OnClosedConnection(const SystemAddress& /*address*/, RakNetGUID /*guid*/,
                                    PI2_LostConnectionReason /*reason*/) {}
    virtual void OnNewConnection(const SystemAddress& /*address*/, RakNetGUID /*guid*/,
                                 bool /*isIncoming*/) {}
    virtual void OnRakPeerShutdown() {}

    void SetRakPeerInterface(RakPeerInterface* peer) { rakPeerInterface = peer; }
    RakPeerInterface* GetRakPeerInterface() const { return rakPeerInterface; }

protected:
    RakPeerInterface* rakPeerInterface = nullptr;
};

}  // namespace RakNet

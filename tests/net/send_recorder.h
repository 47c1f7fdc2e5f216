// Watches a network object's sends through its send observer: every
// message the server hands to a send call, with whom it addresses, whether
// or not the network was started.
#pragma once

#include <cstdint>
#include <vector>

#include "server/net/network.h"

struct RecordedSend {
    SendScope scope;
    int nPlayerIndex;  // -1 for every connection
    int nId;
    std::vector<uint8_t> bytes;  // the whole message, id first
};

class SendRecorder {
public:
    // Observes pNetwork until destroyed.
    explicit SendRecorder(CNetwork* pNetwork);
    ~SendRecorder();
    SendRecorder(const SendRecorder&) = delete;
    SendRecorder& operator=(const SendRecorder&) = delete;

    const std::vector<RecordedSend>& Sent() const { return m_Sent; }
    // The sends of one message id, in order.
    std::vector<RecordedSend> Of(int id) const;
    void Clear() { m_Sent.clear(); }

private:
    static void Record(SendScope scope, int playerIndex, const COutgoingMessage& message,
                       void* pContext);

    CNetwork* m_pNetwork;
    std::vector<RecordedSend> m_Sent;
};

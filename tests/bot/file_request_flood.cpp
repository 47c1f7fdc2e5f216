#include "tests/bot/file_request_flood.h"

#include <chrono>

#include "server/net/client_messages.h"
#include "transport/file_list_transfer.h"
#include "transport/rak_net_types.h"
#include "transport/rak_peer_interface.h"
#include "transport/sha1.h"

namespace {

typedef std::chrono::steady_clock Clock;

constexpr int kFileRequest = ClientMessageId(ClientMessage::FileRequest);
constexpr int kBatchMs = 5;
// Forged acknowledgements go to this many of the latest sets each batch.
constexpr uint16_t kForgedSets = 8;

// What a receiver sends once a part of the set has arrived.
Bytes PartAck(uint16_t setId) {
    Bytes payload;
    PutU16(&payload, setId);
    return payload;
}

// How many of a steady rate are due by elapsed ms.
long DueBy(int perSecond, long elapsedMs) {
    return static_cast<long>(perSecond) * elapsedMs / 1000;
}

}  // namespace

Bytes StoreDigestOf(const std::string& content) {
    RakNet::CSHA1 sha;
    sha.Update(reinterpret_cast<const unsigned char*>(content.data()), content.size());
    sha.Final();
    return Bytes(sha.GetHash(), sha.GetHash() + RakNet::CSHA1::kDigestBytes);
}

Bytes FileRequestPayload(uint16_t setId, const std::vector<Bytes>& digests) {
    Bytes payload = {static_cast<uint8_t>(digests.size())};
    PutU16(&payload, setId);
    for (const Bytes& digest : digests) {
        payload.insert(payload.end(), digest.begin(), digest.end());
    }
    return payload;
}

FileRequestFlood::FileRequestFlood(Bot* bot)
    : m_pBot(bot), m_pTransfer(RakNet::FileListTransfer::GetInstance()) {
    m_pBot->GetPeer()->AttachPlugin(m_pTransfer);
}

FileRequestFlood::~FileRequestFlood() {
    m_pBot->GetPeer()->DetachPlugin(m_pTransfer);
    RakNet::FileListTransfer::DestroyInstance(m_pTransfer);
}

FileFloodReport FileRequestFlood::Run(const FileFloodPlan& plan) {
    FileFloodReport report;
    Clock::time_point start = Clock::now();
    for (;;) {
        long elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (elapsed >= plan.runMs) {
            break;
        }
        for (; report.requests < DueBy(plan.requestsPerSecond, elapsed); report.requests++) {
            uint16_t setId = m_nNextSetId++;
            m_pBot->Send(kFileRequest, FileRequestPayload(setId, {plan.digest}));
        }
        for (; report.countZero < DueBy(plan.countZeroPerSecond, elapsed); report.countZero++) {
            m_pBot->Send(kFileRequest, FileRequestPayload(m_nNextSetId++, {}));
        }
        if (plan.forgeAcks) {
            for (uint16_t back = 1; back <= kForgedSets; back++) {
                m_pBot->Send(RakNet::ID_FILE_LIST_REFERENCE_PUSH_ACK,
                             PartAck(static_cast<uint16_t>(m_nNextSetId - back)));
            }
        }
        m_pBot->Pump(kBatchMs);
        m_pBot->ClearMessages();
    }
    return report;
}

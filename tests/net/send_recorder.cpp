/*
 * Registers a static callback with the network on construction, with the recorder itself as the
 * context, and appends a copy of each observed message to a list that can be filtered by id.
 */
#include "tests/net/send_recorder.h"

#include "server/net/outgoing_message.h"

SendRecorder::SendRecorder(CNetwork* pNetwork) : m_pNetwork(pNetwork) {
    m_pNetwork->SetSendObserver(&SendRecorder::Record, this);
}

SendRecorder::~SendRecorder() {
    // Otherwise the network would keep a pointer to a destroyed recorder; the network must
    // therefore still exist here.
    m_pNetwork->SetSendObserver(nullptr, nullptr);
}

std::vector<RecordedSend> SendRecorder::Of(int id) const {
    std::vector<RecordedSend> sends;
    for (const RecordedSend& send : m_Sent) {
        if (send.nId == id) {
            sends.push_back(send);
        }
    }
    return sends;
}

void SendRecorder::Record(SendScope scope, int playerIndex, const COutgoingMessage& message,
                          void* pContext) {
    SendRecorder* pRecorder = static_cast<SendRecorder*>(pContext);
    const uint8_t* data = message.GetData();
    pRecorder->m_Sent.push_back({scope, playerIndex, static_cast<int>(message.GetId()),
                                 std::vector<uint8_t>(data, data + message.GetLength())});
}

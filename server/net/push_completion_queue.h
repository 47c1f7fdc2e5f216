// Carries what the file-list transfer reports about pushes from the thread
// it reports on (its worker, or the receive thread) to the main thread. The
// lock is held only to append one notice or to move the queue out, never
// across a call into the rest of the server.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "transport/rak_net_types.h"

enum PushNoticeKind : uint8_t {
    // Every file of the set has gone out (or the set had none).
    PUSH_NOTICE_COMPLETE = 0,
    // The transport dropped the pushes to the address (its connection
    // closed); the notice names no set.
    PUSH_NOTICE_ABORTED = 1,
    // A file of the set could not be read when its part was due; the
    // transport skips it and goes on with the rest.
    PUSH_NOTICE_UNREADABLE = 2,
};

struct PushNotice {
    RakNet::SystemAddress address;
    uint16_t nSetId = 0;
    PushNoticeKind kind = PUSH_NOTICE_COMPLETE;
};

// The main thread hands each notice to the handler of the internal message
// 256 as its payload: the address (its four octets in wire order, the port
// high byte first), the set id (high byte first), then the kind.
constexpr unsigned int PUSH_NOTICE_PAYLOAD_LENGTH = 9;
void WritePushNoticePayload(const PushNotice& notice, unsigned char* out);
// False, leaving notice alone, for a payload that is no notice.
bool ReadPushNoticePayload(const unsigned char* payload, unsigned int length, PushNotice* notice);

class CPushCompletionQueue {
public:
    CPushCompletionQueue() = default;
    CPushCompletionQueue(const CPushCompletionQueue&) = delete;
    CPushCompletionQueue& operator=(const CPushCompletionQueue&) = delete;

    void Append(const PushNotice& notice);
    // Every notice queued so far, in the order queued; the queue is empty
    // afterwards.
    std::vector<PushNotice> TakeAll();

private:
    std::mutex m_Lock;
    std::vector<PushNotice> m_aNotices;
};

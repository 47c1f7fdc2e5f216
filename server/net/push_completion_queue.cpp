/*
 * Passes push notices between threads through a mutex-guarded vector, and converts a notice to and
 * from a nine-byte payload. The two payload functions use no shared state and must keep to the
 * same byte layout.
 */
#include "server/net/push_completion_queue.h"

#include <cstring>
#include <utility>

void CPushCompletionQueue::Append(const PushNotice& notice) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_aNotices.push_back(notice);
}

std::vector<PushNotice> CPushCompletionQueue::TakeAll() {
    std::vector<PushNotice> taken;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Swapping with an empty vector empties the queue without copying a notice, so appenders
        // wait only briefly.
        taken.swap(m_aNotices);
    }
    return taken;
}

void WritePushNoticePayload(const PushNotice& notice, unsigned char* out) {
    std::memcpy(out, &notice.address.address, 4);
    out[4] = static_cast<unsigned char>(notice.address.port >> 8);
    out[5] = static_cast<unsigned char>(notice.address.port & 0xFF);
    // Shifting fixes the order on any host: set id 0x0102 becomes the bytes 01 02.
    out[6] = static_cast<unsigned char>(notice.nSetId >> 8);
    out[7] = static_cast<unsigned char>(notice.nSetId & 0xFF);
    out[8] = notice.kind;
}

bool ReadPushNoticePayload(const unsigned char* payload, unsigned int length, PushNotice* notice) {
    if (payload == nullptr || length != PUSH_NOTICE_PAYLOAD_LENGTH ||
        payload[8] > PUSH_NOTICE_UNREADABLE) {
        return false;
    }
    std::memcpy(&notice->address.address, payload, 4);
    notice->address.port = static_cast<uint16_t>(payload[4] << 8 | payload[5]);
    notice->nSetId = static_cast<uint16_t>(payload[6] << 8 | payload[7]);
    notice->kind = static_cast<PushNoticeKind>(payload[8]);
    return true;
}

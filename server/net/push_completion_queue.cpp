#include "server/net/push_completion_queue.h"

#include <utility>

void CPushCompletionQueue::Append(const PushNotice& notice) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_aNotices.push_back(notice);
}

std::vector<PushNotice> CPushCompletionQueue::TakeAll() {
    std::vector<PushNotice> taken;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        taken.swap(m_aNotices);
    }
    return taken;
}

void WritePushNoticePayload(const PushNotice& notice, unsigned char* out) {
    out[0] = static_cast<unsigned char>(notice.nSetId >> 8);
    out[1] = static_cast<unsigned char>(notice.nSetId & 0xFF);
    out[2] = notice.kind;
}

bool ReadPushNoticePayload(const unsigned char* payload, unsigned int length, uint16_t* setId,
                           PushNoticeKind* kind) {
    if (payload == nullptr || length != PUSH_NOTICE_PAYLOAD_LENGTH ||
        payload[2] > PUSH_NOTICE_UNREADABLE) {
        return false;
    }
    *setId = static_cast<uint16_t>(payload[0] << 8 | payload[1]);
    *kind = static_cast<PushNoticeKind>(payload[2]);
    return true;
}

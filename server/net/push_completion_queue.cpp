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

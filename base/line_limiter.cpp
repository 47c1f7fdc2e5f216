#include "base/line_limiter.h"

namespace {

const char* const kWords[] = {
#define ZORV_LIMITED_LINE_WORDS(name, words) words,
    ZORV_LIMITED_LINES(ZORV_LIMITED_LINE_WORDS)
#undef ZORV_LIMITED_LINE_WORDS
};

}  // namespace

const char* GetLimitedLineWords(LimitedLine kind) {
    int index = static_cast<int>(kind);
    return index >= 0 && index < kLimitedLineKinds ? kWords[index] : "";
}

CLineLimiter::CLineLimiter() {
    Clear();
}

void CLineLimiter::Clear() {
    for (auto& row : m_aWindows) {
        for (Window& window : row) {
            window = Window{0, 0, 0, false, false};
        }
    }
    m_nOpen = 0;
}

int CLineLimiter::Row(int sender) {
    return sender >= 0 && sender < kSenders ? sender : kSenders;
}

CLineLimiter::Window& CLineLimiter::At(int sender, LimitedLine kind) {
    return m_aWindows[Row(sender)][static_cast<int>(kind)];
}

uint32_t CLineLimiter::End(Window* window, uint32_t now) {
    uint32_t leftOut = window->nLeftOut;
    // A window that left nothing out closes: the next line starts a fresh
    // burst. One that did opens the next window already limited.
    window->bOpen = leftOut > 0;
    window->bLimited = leftOut > 0;
    window->nStart = now;
    window->nWritten = 0;
    window->nLeftOut = 0;
    return leftOut;
}

bool CLineLimiter::Allow(int sender, LimitedLine kind, uint32_t now, uint32_t* leftOut) {
    *leftOut = 0;
    if (static_cast<int>(kind) >= kLimitedLineKinds) {
        return false;
    }
    Window& window = At(sender, kind);
    if (window.bOpen && now - window.nStart >= kWindowMs) {
        *leftOut = End(&window, now);
        m_nOpen -= window.bOpen ? 0 : 1;
    }
    if (!window.bOpen) {
        window = Window{now, 0, 0, true, false};
        m_nOpen++;
    }
    uint32_t budget = window.bLimited ? 0 : kBurst;
    if (window.nWritten < budget) {
        window.nWritten++;
        return true;
    }
    window.nLeftOut++;
    return false;
}

void CLineLimiter::Flush(uint32_t now, ReportLeftOut report, void* context) {
    if (m_nOpen == 0) {
        return;
    }
    for (int row = 0; row <= kSenders; row++) {
        for (int kind = 0; kind < kLimitedLineKinds; kind++) {
            Window& window = m_aWindows[row][kind];
            if (!window.bOpen || now - window.nStart < kWindowMs) {
                continue;
            }
            uint32_t leftOut = End(&window, now);
            m_nOpen -= window.bOpen ? 0 : 1;
            if (leftOut > 0 && report != nullptr) {
                report(context, row < kSenders ? row : -1, static_cast<LimitedLine>(kind), leftOut);
            }
        }
    }
}

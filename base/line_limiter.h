// How often the lines that one sender's messages cause may reach the log.
//
// A client decides how often it sends, so a line written for every refused
// or dropped message would let one client flood the console and
// "server_log.txt". Per sender and kind of line, the first kBurst lines of a
// window are written as they come; past them a line is only counted, and
// when the window ends one line says how many were left out. A sender that
// kept on stays limited, one such line per window and nothing else, until a
// whole window passes in which nothing was left out.
//
// Pure bookkeeping: no clock and no output of its own. The caller passes the
// frame tick and writes the lines; `Flush` ends the windows that are over so
// that the count of a flood that stopped is still written.
#pragma once

#include <cstdint>

// The kinds of line a client's messages can cause, each with the words the
// left-out line uses for it.
#define ZORV_LIMITED_LINES(X)                                            \
    X(FileRequestRefused, "file requests refused")                       \
    X(DownloadEndedEarly, "downloads ended early")                       \
    X(AdminLoginFailed, "failed admin logins")                           \
    X(AdminLoginRefused, "admin login refusals begun")                   \
    X(AdminActionOnNobody, "admin kicks and bans that removed nobody")   \
    X(GuardFailed, "messages refused by their join state")               \
    X(RelayDropped, "relayed messages dropped over the sender's budget") \
    X(SyncRefused, "sync records refused")

enum class LimitedLine : uint8_t {
#define ZORV_LIMITED_LINE_ENUM(name, words) name,
    ZORV_LIMITED_LINES(ZORV_LIMITED_LINE_ENUM)
#undef ZORV_LIMITED_LINE_ENUM
};

constexpr int kLimitedLineKinds = 0
#define ZORV_LIMITED_LINE_COUNT(name, words) +1
    ZORV_LIMITED_LINES(ZORV_LIMITED_LINE_COUNT)
#undef ZORV_LIMITED_LINE_COUNT
    ;

// The words of a kind, for the left-out line.
const char* GetLimitedLineWords(LimitedLine kind);

class CLineLimiter {
public:
    // Senders are connection slots; a sender outside 0 to kSenders - 1
    // (such as -1, a message without a slot) shares one last count.
    static constexpr int kSenders = 128;
    static constexpr uint32_t kBurst = 5;
    static constexpr uint32_t kWindowMs = 10000;

    CLineLimiter();

    // Whether a line of the kind from the sender may be written now; when
    // not, it is counted as left out. When the sender's window of that kind
    // had ended with lines left out, their number is put in *leftOut (else
    // 0), to be written before this line.
    bool Allow(int sender, LimitedLine kind, uint32_t now, uint32_t* leftOut);

    // Ends every window that is over. For each that left lines out, calls
    // report with the sender (-1 for the shared count), the kind and the
    // number left out.
    typedef void (*ReportLeftOut)(void* context, int sender, LimitedLine kind, uint32_t leftOut);
    void Flush(uint32_t now, ReportLeftOut report, void* context);

    // Forgets every count (a fresh server).
    void Clear();

private:
    struct Window {
        uint32_t nStart;
        uint32_t nWritten;
        uint32_t nLeftOut;
        bool bOpen;
        // Left lines out in the window before: writes nothing but the count.
        bool bLimited;
    };

    static int Row(int sender);
    Window& At(int sender, LimitedLine kind);
    // Ends the window; answers how many lines it left out.
    static uint32_t End(Window* window, uint32_t now);

    Window m_aWindows[kSenders + 1][kLimitedLineKinds];
    int m_nOpen;
};

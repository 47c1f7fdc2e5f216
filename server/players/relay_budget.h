// How many of one sender's relayed messages the server passes on.
//
// Some client messages are passed on to other players as they arrive, to
// every viewer or to every connection, and a client decides how often it
// sends them: at its own rate each would be repeated to up to 99 players.
// Each such kind has a budget per sender, a bucket that holds a burst and
// refills at a steady rate, both far above what a game client sends. A
// message past it is dropped whole, as if it had not come.
//
// Pure bookkeeping: no clock, no allocation, no output. The caller passes
// the frame tick.
#pragma once

#include <cstdint>

#include "server/net/client_messages.h"

// The kinds: the client message (a name of client_messages.h), its steady
// rate per second and its burst.
// Each is at least four times what a game client sends at its busiest:
// - chat lines and private messages: a person types about one a second,
//   a key bound to text sends a few at once;
// - class requests: a person leafs through the classes at up to five a
//   second;
// - deaths: each needs a spawn first, so about one a second at most;
// - the three byte relays 168, 169 and 172: no faster than the client's
//   own state reports, 33 a second;
// - entry requests: one or two a second at the door of a car;
// - projectiles: two a second from the fastest launcher, and a bound key
//   can fire a few at once;
// - a vehicle's flag 8 and its channel: each change follows a key, up to
//   five a second.
#define ZORV_RELAY_KINDS(X)                             \
    X(Chat, ChatMessage, 10, 20)                        \
    X(PrivateMessage, PrivateMessage, 10, 20)           \
    X(ClassRequest, ClassRequest, 20, 40)               \
    X(DeathReport, DeathReport, 5, 20)                  \
    X(PlayerRelayA, PlayerRelayA, 150, 150)             \
    X(PlayerRelayB, PlayerRelayB, 150, 150)             \
    X(EnterVehicleRequest, EnterVehicleRequest, 10, 20) \
    X(PlayerRelayC, PlayerRelayC, 150, 150)             \
    X(ProjectileLaunch, ProjectileLaunch, 10, 30)       \
    X(VehicleFlag8Report, VehicleFlag8Report, 20, 40)   \
    X(VehicleChannelChange, VehicleChannelChange, 20, 40)

enum class RelayKind : uint8_t {
#define ZORV_RELAY_KIND_ENUM(name, message, perSecond, burst) name,
    ZORV_RELAY_KINDS(ZORV_RELAY_KIND_ENUM)
#undef ZORV_RELAY_KIND_ENUM
};

constexpr int kRelayKinds = 0
#define ZORV_RELAY_KIND_COUNT(name, message, perSecond, burst) +1
    ZORV_RELAY_KINDS(ZORV_RELAY_KIND_COUNT)
#undef ZORV_RELAY_KIND_COUNT
    ;

struct RelayAllowance {
    int nMessageId;
    uint32_t nPerSecond;
    uint32_t nBurst;
};

// The client message and budget of a kind.
const RelayAllowance& GetRelayAllowance(RelayKind kind);
// The kind of a client message; false when it has no budget.
bool FindRelayKind(int messageId, RelayKind* kind);

class CRelayBudget {
public:
    // Every kind starts with its whole burst.
    CRelayBudget();

    // Whether one more message of the kind may pass at now; when it may,
    // it is counted against the budget.
    bool Take(RelayKind kind, uint32_t now);

private:
    // The budget left is kept in thousandths of a message, so that the
    // refill of a few milliseconds is not lost to rounding.
    static constexpr uint32_t kUnit = 1000;

    struct Bucket {
        uint32_t nLeft;
        uint32_t nLastTick;
        bool bStarted;
    };

    Bucket m_aBuckets[kRelayKinds];
};

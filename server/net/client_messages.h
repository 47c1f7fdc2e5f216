// Every message the server takes in, in id order: the clients' messages and
// the internal ones the server raises itself. The one list from which the
// id constants, the client catalogue's rows and the ids the handlers are
// registered under come, so that no handler, test or tool states an id of
// its own.
#pragma once

// X(id, name, guard, internal). The guard is the join state the sender's
// slot must be in (MessageGuard, message_catalogue.h); an internal message
// is raised inside the server only, and dropped when it comes from the wire.
// fuzz/write_handler_seeds.py reads these rows.
// clang-format off
#define ZORV_CLIENT_MESSAGES(X)                                                                    \
    X(145, ConnectionEnded, GUARD_NONE, true)                                                      \
    X(146, ConnectionOpened, GUARD_NONE, true)                                                     \
    X(147, OnFootSync, GUARD_JOINED, false)                                                        \
    X(148, AimSync, GUARD_JOINED, false)                                                           \
    X(149, DriverSync, GUARD_JOINED, false)                                                        \
    X(150, PassengerSync, GUARD_JOINED, false)                                                     \
    X(151, UnoccupiedVehicleSync, GUARD_JOINED, false)                                             \
    X(152, PlayerJoinRequest, GUARD_CONNECTED, false)                                              \
    X(153, PlayerQuit, GUARD_JOINED, false)                                                        \
    X(154, ClientData, GUARD_JOINED, false)                                                        \
    X(155, ClientFlagSet, GUARD_JOINED, false)                                                     \
    X(156, ClientFlagClear, GUARD_JOINED, false)                                                   \
    X(157, ScoreListRequest, GUARD_JOINED, false)                                                  \
    X(158, AdminLogin, GUARD_JOINED, false)                                                        \
    X(159, AdminKick, GUARD_JOINED, false)                                                         \
    X(160, AdminBan, GUARD_JOINED, false)                                                          \
    X(161, ChatMessage, GUARD_JOINED, false)                                                       \
    X(162, PrivateMessage, GUARD_JOINED, false)                                                    \
    X(163, CommandMessage, GUARD_JOINED, false)                                                    \
    X(164, ClassRequest, GUARD_JOINED, false)                                                      \
    X(165, SpawnRequest, GUARD_JOINED, false)                                                      \
    X(166, SpawnDone, GUARD_JOINED, false)                                                         \
    X(167, DeathReport, GUARD_JOINED, false)                                                       \
    X(168, PlayerRelayA, GUARD_JOINED, false)                                                      \
    X(169, PlayerRelayB, GUARD_JOINED, false)                                                      \
    X(170, EnterVehicleRequest, GUARD_JOINED, false)                                               \
    X(171, EnterVehicleAbort, GUARD_JOINED, false)                                                 \
    X(172, PlayerRelayC, GUARD_JOINED, false)                                                      \
    X(173, ShotReport, GUARD_JOINED, false)                                                        \
    X(174, ProjectileLaunch, GUARD_JOINED, false)                                                  \
    X(175, ProjectileHit, GUARD_JOINED, false)                                                     \
    X(176, WeaponDropped, GUARD_JOINED, false)                                                     \
    X(177, PickupAttempt, GUARD_JOINED, false)                                                     \
    X(178, VehicleExploded, GUARD_JOINED, false)                                                   \
    X(179, VehicleFlag8Report, GUARD_JOINED, false)                                                \
    X(180, VehicleChannelChange, GUARD_JOINED, false)                                              \
    X(181, ObjectShot, GUARD_JOINED, false)                                                        \
    X(182, ObjectTouch, GUARD_JOINED, false)                                                       \
    X(183, KeyBindEvent, GUARD_JOINED, false)                                                      \
    X(184, FileRequest, GUARD_JOINED, false)                                                       \
    X(185, ClientStatReport, GUARD_NONE, false)                                                    \
    X(186, CheckpointEvent, GUARD_JOINED, false)                                                   \
    X(187, SphereEvent, GUARD_JOINED, false)                                                       \
    X(256, FilePushesComplete, GUARD_NONE, true)
// clang-format on

enum class ClientMessage : int {
#define ZORV_DECLARE_CLIENT_MESSAGE(id, name, guard, internal) name = id,
    ZORV_CLIENT_MESSAGES(ZORV_DECLARE_CLIENT_MESSAGE)
#undef ZORV_DECLARE_CLIENT_MESSAGE
};

// The rows of the list.
constexpr int kClientMessageCount = 0
#define ZORV_COUNT_CLIENT_MESSAGE(id, name, guard, internal) +1
    ZORV_CLIENT_MESSAGES(ZORV_COUNT_CLIENT_MESSAGE)
#undef ZORV_COUNT_CLIENT_MESSAGE
    ;

// The id as a number, as the wire and the relay budgets carry it.
constexpr int ClientMessageId(ClientMessage message) {
    return static_cast<int>(message);
}

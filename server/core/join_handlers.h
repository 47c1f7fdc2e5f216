// How a connection becomes a player: the two connection messages, the guards
// every client message passes, the join request with its checks, and quit.
#pragma once

#include <cstdint>

#include "server/net/message_catalogue.h"

class CNetwork;
class CServer;

// Join rejection codes (message 175).
constexpr uint8_t JOIN_REJECT_WRONG_MAGIC = 1;
constexpr uint8_t JOIN_REJECT_OLDER_VERSION = 2;
constexpr uint8_t JOIN_REJECT_NEWER_VERSION = 3;
constexpr uint8_t JOIN_REJECT_BAD_NICKNAME = 4;
constexpr uint8_t JOIN_REJECT_NICKNAME_TAKEN = 5;
constexpr uint8_t JOIN_REJECT_NO_SLOT = 6;
constexpr uint8_t JOIN_REJECT_REFUSED = 7;
constexpr uint8_t JOIN_REJECT_NO_UNIQUE_ID = 8;

constexpr uint32_t kJoinMagic = 0x030DC532;
constexpr uint32_t kServerVersion = 66215;

// The guards answer true when the message may pass; otherwise they have
// logged the reason and closed the slot's connection silently.
// The join request's guard: passes only a slot awaiting its join request.
bool PassesJoinRequestGuard(CServer& server, int slot);
// Every other guarded client message: passes only a joined slot.
bool PassesJoinedGuard(CServer& server, int slot);
// The guard the network's dispatch applies for a catalogue row.
bool PassesGuard(CServer& server, int slot, MessageGuard guard);

// The handlers of the connection messages, the join request and quit, the
// guards over the join states, and the lookup by which the dispatch finds
// the sender's player.
void RegisterJoinHandlers(CNetwork& network, CServer& server);

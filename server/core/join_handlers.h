// How a connection becomes a player: the two connection messages, the guards
// every client message passes, the join request with its checks, and quit.
#pragma once

#include <cstdint>

#include "server/net/message_catalogue.h"

class CNetwork;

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

// The guards answer true when the message must be dropped: they have then
// logged the reason and closed the slot's connection silently.
// The join request's guard: passes only a slot awaiting its join request.
bool CheckJoinPacketAllowed(int slot);
// Every other guarded client message: passes only a joined slot.
bool CheckPacketAllowed(int slot);
// The guard the network's dispatch applies for a catalogue row.
bool DropUnlessGuardPasses(int slot, MessageGuard guard);

// The handlers of the connection messages, the join request and quit, and
// the guards over the join states.
void RegisterJoinHandlers(CNetwork* pNetwork);

class CNetwork;

// Registers the four handlers below with the network.
void RegisterJoinHandlers(CNetwork* pNetwork);

void HandleConnectionOpened(int playerIndex, int messageId, const unsigned char* payload,
                            unsigned int length);
void HandleConnectionEnded(int playerIndex, int messageId, const unsigned char* payload,
                           unsigned int length);
void HandlePlayerJoinRequest(int playerIndex, int messageId, const unsigned char* payload,
                             unsigned int length);
void HandlePlayerQuit(int playerIndex, int messageId, const unsigned char* payload,
                      unsigned int length);

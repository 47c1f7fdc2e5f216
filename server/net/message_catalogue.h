#pragma once

#include "server/net/client_messages.h"
#include "server/net/server_messages.h"
#include "transport/rak_net_types.h"

// Which join state the sender's connection slot must be in for a client
// message to be accepted (the join-state values of the server object).
enum MessageGuard : unsigned char {
    GUARD_NONE = 0,       // accepted from any slot
    GUARD_CONNECTED = 1,  // connected, join request awaited
    GUARD_JOINED = 2,     // joined
};

// One client or internal message, a row of the list in client_messages.h.
// The network's dispatch applies its guard and its internal rule; the
// handler is registered by the subsystem that owns it, and only for an id
// that has a row.
struct ClientMessageInfo {
    int nId;
    const char* szName;
    MessageGuard guard;
    bool bInternal;  // raised inside the server only, dropped from the wire
};

// One server message with the reliability, priority and ordering channel
// it always travels at, so that no writer chooses them at its call site.
struct ServerMessageInfo {
    int nId;
    const char* szName;
    RakNet::PacketReliability reliability;
    RakNet::PacketPriority priority;
    char orderingChannel;
};

// File pushes go on their own ordering channel, so that a long download
// never holds up the game's messages.
const char FILE_PUSH_ORDERING_CHANNEL = 1;

int GetClientMessageCount();
const ClientMessageInfo* GetClientMessage(int index);
// The row of a client or internal id, null for an id without one.
const ClientMessageInfo* FindClientMessage(int id);
// The index of that row, -1 for an id without one.
int FindClientMessageIndex(int id);

int GetServerMessageCount();
const ServerMessageInfo* GetServerMessage(int index);
// The row of a server id, null for an id the server never sends.
const ServerMessageInfo* FindServerMessage(int id);
// Every id of the list has a row.
const ServerMessageInfo& GetServerMessageInfo(ServerMessage id);
// Reliable and ordered at high priority for an id without a row.
RakNet::PacketReliability GetServerMessageReliability(int id);
RakNet::PacketPriority GetServerMessagePriority(int id);

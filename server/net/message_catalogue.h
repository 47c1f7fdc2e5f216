#pragma once

#include "server/net/message_handler.h"
#include "transport/rak_net_types.h"

class CNetwork;

// Which join state the sender's connection slot must be in for a client
// message to be accepted (the join-state values of the server object).
enum MessageGuard : unsigned char {
    GUARD_NONE = 0,       // accepted from any slot
    GUARD_CONNECTED = 1,  // connected, join request awaited
    GUARD_JOINED = 2,     // joined
};

// One client or internal message: the name of its handler and, once the
// handler exists, the function itself. A handler lands by naming its
// function in its row; `RegisterPacketHandlers` registers every row that
// has one, so no row pretends to be handled before it is.
struct ClientMessageInfo {
    int nId;
    const char* szName;
    const char* szHandlerName;
    MessageGuard guard;
    bool bInternal;  // raised inside the server only, dropped from the wire
    MessageHandler pHandler;
};

// One server message with the reliability and priority it always travels
// at, so that no writer chooses them at its call site.
struct ServerMessageInfo {
    int nId;
    const char* szName;
    RakNet::PacketReliability reliability;
    RakNet::PacketPriority priority;
};

// Every message goes on ordering channel 0, file pushes on channel 1.
const char MESSAGE_ORDERING_CHANNEL = 0;
const char FILE_PUSH_ORDERING_CHANNEL = 1;

int GetClientMessageCount();
const ClientMessageInfo* GetClientMessage(int index);
// The row of a client or internal id, null for an id without one.
const ClientMessageInfo* FindClientMessage(int id);

int GetServerMessageCount();
const ServerMessageInfo* GetServerMessage(int index);
// The row of a server id, null for an id the server never sends.
const ServerMessageInfo* FindServerMessage(int id);
// Reliable and ordered at high priority for an id without a row.
RakNet::PacketReliability GetServerMessageReliability(int id);
RakNet::PacketPriority GetServerMessagePriority(int id);

// Registers the handler of every row that has one; answers how many.
int RegisterPacketHandlers(CNetwork* pNetwork);

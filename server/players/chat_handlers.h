// The handlers of what a joined player says and fires: client data, the
// score list request, chat, private messages, commands, and projectiles and
// their hits. The admin's messages are the server's (core/admin_handlers).
#pragma once

class CNetwork;
class CPlayerPool;

// The handlers find a private message's target in the pool.
void RegisterChatHandlers(CNetwork& network, CPlayerPool& players);

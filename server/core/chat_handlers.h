// The handlers of what a joined player says and fires: client data, the
// score list request, chat, private messages, commands, projectiles and
// their hits, and the admin login, kick and ban.
#pragma once

class CNetwork;

void RegisterChatHandlers(CNetwork* pNetwork);

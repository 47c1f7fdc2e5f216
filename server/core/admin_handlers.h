// The handlers of the admin's messages: the login, and the kick and ban that
// only a logged-in admin may use.
#pragma once

class CNetwork;
class CServer;

void RegisterAdminHandlers(CNetwork& network, CServer& server);

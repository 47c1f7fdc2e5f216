// Store downloads: a client's request for the store files it lacks (184)
// and the ends of the pushes that serve it (256). A player leaves the
// download state when its last outstanding set has gone out.
#pragma once

class CNetwork;
class CServer;

void RegisterDownloadHandlers(CNetwork& network, CServer& server);

// The client messages of a joined player's life and state: the client flag
// (155, 156), class selection (164), the spawn request and spawn (165, 166),
// the death report (167), a dropped weapon (176) and the client stat (185).
#pragma once

class CNetwork;
class CPlayerPool;

void RegisterPlayerHandlers(CNetwork& network, CPlayerPool& players);

// What the players need of the server object. The server sits above every
// subsystem, so it fills this table by name when it creates the player pool,
// with itself as the owner every hook is handed, as the streamer is reached
// through its own tables.
#pragma once

#include <cstdint>

class CLineLimiter;
class CObject;
class CPlayer;
class CPlayerClassTable;
class CServer;
class CVehicle;

struct PlayerServerHooks {
    // The server the hooks act for: the first argument of each.
    CServer* pServer = nullptr;
    // The frame tick.
    uint32_t (*pfnGetTickTime)(CServer* pServer) = nullptr;
    // The server's kick of a slot: the kick notice unless silent, the
    // player's removal, the connection closed, the join state cleared.
    void (*pfnKickPlayer)(CServer* pServer, int32_t nSlot, bool bSilent) = nullptr;
    // Everything a joining player is sent, in the server's welcome order.
    void (*pfnWelcome)(CServer* pServer, CPlayer* pPlayer) = nullptr;
    // The disconnect line and its chat announcement.
    void (*pfnAnnounceDisconnect)(CServer* pServer, CPlayer* pPlayer, uint8_t nReason) = nullptr;
    // The death line and its chat announcement; pKiller null for none.
    void (*pfnAnnounceDeath)(CServer* pServer, CPlayer* pVictim, CPlayer* pKiller, int32_t nReason,
                             int32_t nBodyPart) = nullptr;
    // The classes and the spawn screen that class selection shows; the
    // players add the default class to it when it has none.
    CPlayerClassTable* (*pfnGetClassTable)(CServer* pServer) = nullptr;
    // True when the health and armour checks are switched off (the weapon
    // checks do not depend on it).
    bool (*pfnIsAnticheatOff)(CServer* pServer) = nullptr;
    // The entities a player can stand on, by id; null for none.
    CVehicle* (*pfnGetVehicle)(CServer* pServer, uint32_t nId) = nullptr;
    CObject* (*pfnGetObject)(CServer* pServer, uint32_t nId) = nullptr;
    // A chat line (message 202) to the player.
    void (*pfnSendClientMessage)(CServer* pServer, CPlayer* pPlayer, uint32_t nColour,
                                 const char* szText) = nullptr;
    // The server's explosion in a world: every player near the point who
    // can see that world is told.
    void (*pfnCreateExplosion)(CServer* pServer, uint32_t nWorld, uint32_t nType, float fX,
                               float fY, float fZ, CPlayer* pResponsible, uint8_t nFlag) = nullptr;
    // Whether a bit of the server's world flags is set.
    bool (*pfnTestWorldFlag)(CServer* pServer, uint32_t nMask) = nullptr;
    // The server's explosion at an offset from a vehicle, for the players
    // around it.
    void (*pfnCreateVehicleExplosion)(CServer* pServer, CVehicle* pVehicle, uint32_t nType,
                                      float fDx, float fDy, float fDz,
                                      CPlayer* pResponsible) = nullptr;
    // The server's bound on the lines that each client's messages cause;
    // null writes every line.
    CLineLimiter* (*pfnGetLineLimiter)(CServer* pServer) = nullptr;
};

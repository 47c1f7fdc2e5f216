// What the players need of the server object. The server sits above every
// subsystem, so it installs these functions when it creates the player pool,
// as the streamer is reached through its own tables.
#pragma once

#include <cstdint>

class CLineLimiter;
class CObject;
class CPlayer;
class CVehicle;
class CPlayerClassTable;
class CVehicle;

struct PlayerServerHooks {
    // The frame tick.
    uint32_t (*pfnGetTickTime)();
    // The server's kick of a slot: the kick notice unless silent, the
    // player's removal, the connection closed, the join state cleared.
    void (*pfnKickPlayer)(int32_t nSlot, bool bSilent);
    // Everything a joining player is sent, in the server's welcome order.
    void (*pfnWelcome)(CPlayer* pPlayer);
    // The disconnect line and its chat announcement.
    void (*pfnAnnounceDisconnect)(CPlayer* pPlayer, uint8_t nReason);
    // The death line and its chat announcement; pKiller null for none.
    void (*pfnAnnounceDeath)(CPlayer* pVictim, CPlayer* pKiller, int32_t nReason,
                             int32_t nBodyPart);
    // The classes and the spawn screen that class selection shows.
    const CPlayerClassTable* (*pfnGetClassTable)();
    // True when the health and armour checks are switched off (the weapon
    // checks do not depend on it).
    bool (*pfnIsAnticheatOff)();
    // The entities a player can stand on, by id; null for none.
    CVehicle* (*pfnGetVehicle)(uint32_t nId);
    CObject* (*pfnGetObject)(uint32_t nId);
    // A chat line (message 202) to the player.
    void (*pfnSendClientMessage)(CPlayer* pPlayer, uint32_t nColour, const char* szText);
    // The server's explosion in a world: every player near the point who
    // can see that world is told.
    void (*pfnCreateExplosion)(uint32_t nWorld, uint32_t nType, float fX, float fY, float fZ,
                               CPlayer* pResponsible, uint8_t nFlag);
    // Whether a bit of the server's world flags is set.
    bool (*pfnTestWorldFlag)(uint32_t nMask);
    // The server's explosion at an offset from a vehicle, for the players
    // around it.
    void (*pfnCreateVehicleExplosion)(CVehicle* pVehicle, uint32_t nType, float fDx, float fDy,
                                      float fDz, CPlayer* pResponsible);
    // The server's bound on the lines that each client's messages cause;
    // null writes every line.
    CLineLimiter* (*pfnGetLineLimiter)();
};

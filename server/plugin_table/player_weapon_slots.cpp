// Slots 212 to 224, 226, 229 to 232: weapons, the camera, the level, the
// away flag, spectating and the redirect to another server.
#include "server/plugin_table/player_slot_lookup.h"
#include "server/plugin_table/plugin_table.h"

namespace {

int32_t ZORV_CDECL GivePlayerWeapon(int32_t playerId, int32_t weapon, int32_t ammo) {
    // Weapon and ammo are passed on as they come; this layer checks the player alone.
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->GiveWeapon(weapon, ammo, true); });
}
int32_t ZORV_CDECL SetPlayerWeapon(int32_t playerId, int32_t weapon, int32_t ammo) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->SetWeapon(weapon, ammo, true); });
}
// A missing player answers 0 here, as in the ammo and slot getters below, so a 0 does not prove
// that the player exists.
int32_t ZORV_CDECL GetPlayerWeapon(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetWeapon(); });
}
int32_t ZORV_CDECL GetPlayerWeaponAmmo(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetAmmo(); });
}
int32_t ZORV_CDECL SetPlayerWeaponSlot(int32_t playerId, int32_t slot) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->SetWeaponSlot(slot); });
}
int32_t ZORV_CDECL GetPlayerWeaponSlot(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetWeaponSlot(); });
}
int32_t ZORV_CDECL GetPlayerWeaponAtSlot(int32_t playerId, int32_t slot) {
    // The slot number is not checked here, so GetWeaponAtSlot has to cope with whatever a plugin
    // passes; the same goes for GetAmmoAtSlot.
    return OnPlayer(playerId, 0, [&](CPlayer* p) { return p->GetWeaponAtSlot(slot); });
}
int32_t ZORV_CDECL GetPlayerAmmoAtSlot(int32_t playerId, int32_t slot) {
    return OnPlayer(playerId, 0, [&](CPlayer* p) { return p->GetAmmoAtSlot(slot); });
}
int32_t ZORV_CDECL RemovePlayerWeapon(int32_t playerId, int32_t weapon) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->RemoveWeapon(weapon, true); });
}
int32_t ZORV_CDECL RemoveAllPlayerWeapons(int32_t playerId) {
    return ActOnPlayer(playerId, [](CPlayer* p) { p->ResetWeapons(true); });
}
int32_t ZORV_CDECL SetPlayerCamera(int32_t playerId, float posX, float posY, float posZ,
                                   float lookX, float lookY, float lookZ) {
    return ActOnPlayer(playerId, [&](CPlayer* p) {
        // The six floats become two points, first where the camera stands and then what it looks
        // at. Swapping them would still compile, as both are CVector.
        p->SetCamera(CVector(posX, posY, posZ), CVector(lookX, lookY, lookZ));
    });
}
int32_t ZORV_CDECL RestorePlayerCamera(int32_t playerId) {
    return ActOnPlayer(playerId, [](CPlayer* p) { p->RestoreCamera(); });
}
int32_t ZORV_CDECL IsPlayerCameraLocked(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->IsCameraSet(); });
}
int32_t ZORV_CDECL SetPlayerLevel(int32_t playerId, int32_t level) {
    // The level is cut to a byte without a range check: 257 arrives as 1 and -1 as 255.
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->SetLevel(static_cast<uint8_t>(level)); });
}
int32_t ZORV_CDECL IsPlayerAway(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->IsAway(); });
}
int32_t ZORV_CDECL GetPlayerSpectateTarget(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) -> int32_t {
        // The byte-sized marker for no target becomes -1 for the plugin. A player that exists but
        // watches nobody thus answers -1, while a missing player answers 0, which is also what a
        // target id of 0 gives.
        uint8_t target = p->GetSpectateTarget();
        return target == NO_SPECTATE_TARGET ? -1 : target;
    });
}
int32_t ZORV_CDECL SetPlayerSpectateTarget(int32_t playerId, int32_t targetId) {
    // Only the first id decides the answer. When targetId matches no player, FindPlayer gives
    // null, Spectate is still called with it, and the slot answers 1; Spectate must therefore
    // accept null.
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->Spectate(FindPlayer(targetId)); });
}
int32_t ZORV_CDECL RedirectPlayerToServer(int32_t playerId, const char* address, uint32_t port,
                                          const char* nick, const char* serverPassword,
                                          const char* userPassword) {
    // The low 16 bits are kept, so 65537 becomes 1. The cut is made once, ahead of both paths, so
    // that one player and all players get the same port.
    uint16_t port16 = static_cast<uint16_t>(port);
    // Only -1 means every player here; 255, which the chat slots also take as everyone, is looked
    // up as an ordinary id.
    if (playerId == -1) {
        if (CPlayerPool* pool = FindPlayerPool()) {
            pool->ForEachNewestFirst([&](CPlayer* p) {
                p->SendRedirect(address, port16, nick, serverPassword, userPassword);
            });
        }
        // The broadcast answers 1 even when there is no pool or nobody in it, and the results of
        // the single sends are dropped.
        return 1;
    }
    // For one player the result of SendRedirect is the answer, which is why this uses OnPlayer and
    // not ActOnPlayer: a 0 can mean a missing player or a redirect that was not sent.
    return OnPlayer(playerId, 0, [&](CPlayer* p) {
        return p->SendRedirect(address, port16, nick, serverPassword, userPassword);
    });
}

}  // namespace

// Assignment goes by field name, so the order of these lines does not matter.
void FillPlayerWeaponPluginSlots(PluginFunctionTable* pTable) {
    pTable->GivePlayerWeapon = GivePlayerWeapon;
    pTable->SetPlayerWeapon = SetPlayerWeapon;
    pTable->GetPlayerWeapon = GetPlayerWeapon;
    pTable->GetPlayerWeaponAmmo = GetPlayerWeaponAmmo;
    pTable->SetPlayerWeaponSlot = SetPlayerWeaponSlot;
    pTable->GetPlayerWeaponSlot = GetPlayerWeaponSlot;
    pTable->GetPlayerWeaponAtSlot = GetPlayerWeaponAtSlot;
    pTable->GetPlayerAmmoAtSlot = GetPlayerAmmoAtSlot;
    pTable->RemovePlayerWeapon = RemovePlayerWeapon;
    pTable->RemoveAllPlayerWeapons = RemoveAllPlayerWeapons;
    pTable->SetPlayerCamera = SetPlayerCamera;
    pTable->RestorePlayerCamera = RestorePlayerCamera;
    pTable->IsPlayerCameraLocked = IsPlayerCameraLocked;
    pTable->SetPlayerLevel = SetPlayerLevel;
    pTable->IsPlayerAway = IsPlayerAway;
    pTable->GetPlayerSpectateTarget = GetPlayerSpectateTarget;
    pTable->SetPlayerSpectateTarget = SetPlayerSpectateTarget;
    pTable->RedirectPlayerToServer = RedirectPlayerToServer;
}

#include "server/net/message_catalogue.h"

#include "server/net/network.h"

namespace {

// Client and internal messages in id order. The guard is the join state the
// sender's slot must be in; internal ids come only from inside the server.
// Until its handler lands, a row names the handler and holds no function;
// the subsystems above the network register the handlers they own.
const ClientMessageInfo g_aClientMessages[] = {
    {145, "ConnectionEnded", "HandleConnectionEnded", GUARD_NONE, true, nullptr},
    {146, "ConnectionOpened", "HandleConnectionOpened", GUARD_NONE, true, nullptr},
    {147, "OnFootSync", "HandleOnFootSync", GUARD_JOINED, false, nullptr},
    {148, "AimSync", "HandleAimSync", GUARD_JOINED, false, nullptr},
    {149, "DriverSync", "HandleDriverSync", GUARD_JOINED, false, nullptr},
    {150, "PassengerSync", "HandlePassengerSync", GUARD_JOINED, false, nullptr},
    {151, "UnoccupiedVehicleSync", "HandleUnoccupiedVehicleSync", GUARD_JOINED, false, nullptr},
    {152, "PlayerJoinRequest", "HandlePlayerJoinRequest", GUARD_CONNECTED, false, nullptr},
    {153, "PlayerQuit", "HandlePlayerQuit", GUARD_JOINED, false, nullptr},
    {154, "ClientData", "HandleClientData", GUARD_JOINED, false, nullptr},
    {155, "ClientFlagSet", "HandleClientFlagSet", GUARD_JOINED, false, nullptr},
    {156, "ClientFlagClear", "HandleClientFlagClear", GUARD_JOINED, false, nullptr},
    {157, "ScoreListRequest", "HandleScoreListRequest", GUARD_JOINED, false, nullptr},
    {158, "AdminLogin", "HandleAdminLogin", GUARD_JOINED, false, nullptr},
    {159, "AdminKick", "HandleAdminKick", GUARD_JOINED, false, nullptr},
    {160, "AdminBan", "HandleAdminBan", GUARD_JOINED, false, nullptr},
    {161, "ChatMessage", "HandleChatMessage", GUARD_JOINED, false, nullptr},
    {162, "PrivateMessage", "HandlePrivateMessage", GUARD_JOINED, false, nullptr},
    {163, "CommandMessage", "HandleCommandMessage", GUARD_JOINED, false, nullptr},
    {164, "ClassRequest", "HandleClassRequest", GUARD_JOINED, false, nullptr},
    {165, "SpawnRequest", "HandleSpawnRequest", GUARD_JOINED, false, nullptr},
    {166, "SpawnDone", "HandleSpawnDone", GUARD_JOINED, false, nullptr},
    {167, "DeathReport", "HandleDeathReport", GUARD_JOINED, false, nullptr},
    {168, "PlayerRelayA", "HandlePlayerRelayA", GUARD_JOINED, false, nullptr},
    {169, "PlayerRelayB", "HandlePlayerRelayB", GUARD_JOINED, false, nullptr},
    {170, "EnterVehicleRequest", "HandleEnterVehicleRequest", GUARD_JOINED, false, nullptr},
    {171, "EnterVehicleAbort", "HandleEnterVehicleAbort", GUARD_JOINED, false, nullptr},
    {172, "PlayerRelayC", "HandlePlayerRelayC", GUARD_JOINED, false, nullptr},
    {173, "ShotReport", "HandleShotReport", GUARD_JOINED, false, nullptr},
    {174, "ProjectileLaunch", "HandleProjectileLaunch", GUARD_JOINED, false, nullptr},
    {175, "ProjectileHit", "HandleProjectileHit", GUARD_JOINED, false, nullptr},
    {176, "WeaponDropped", "HandleWeaponDropped", GUARD_JOINED, false, nullptr},
    {177, "PickupAttempt", "HandlePickupAttempt", GUARD_JOINED, false, nullptr},
    {178, "VehicleExploded", "HandleVehicleExploded", GUARD_JOINED, false, nullptr},
    {179, "VehicleFlag8Report", "HandleVehicleFlag8Report", GUARD_JOINED, false, nullptr},
    {180, "VehicleChannelChange", "HandleVehicleChannelChange", GUARD_JOINED, false, nullptr},
    {181, "ObjectShot", "HandleObjectShot", GUARD_JOINED, false, nullptr},
    {182, "ObjectTouch", "HandleObjectTouch", GUARD_JOINED, false, nullptr},
    {183, "KeyBindEvent", "HandleKeyBindEvent", GUARD_JOINED, false, nullptr},
    {184, "FileRequest", "HandleFileRequest", GUARD_JOINED, false, nullptr},
    {185, "ClientStatReport", "HandleClientStatReport", GUARD_NONE, false, nullptr},
    {186, "CheckpointEvent", "HandleCheckpointEvent", GUARD_JOINED, false, nullptr},
    {187, "SphereEvent", "HandleSphereEvent", GUARD_JOINED, false, nullptr},
    {256, "FilePushesComplete", "HandleFilePushesComplete", GUARD_NONE, true, nullptr},
};

// Server messages in id order. Only the sync relays and the far positions
// may be lost; the redirect yields to everything else.
const ServerMessageInfo g_aServerMessages[] = {
    {147, "OnFootSyncRelay", RakNet::UNRELIABLE, RakNet::HIGH_PRIORITY},
    {148, "AimSyncRelay", RakNet::UNRELIABLE, RakNet::HIGH_PRIORITY},
    {149, "DriverSyncRelay", RakNet::UNRELIABLE, RakNet::HIGH_PRIORITY},
    {150, "PassengerSyncRelay", RakNet::UNRELIABLE, RakNet::HIGH_PRIORITY},
    {151, "VehicleSyncRelay", RakNet::UNRELIABLE, RakNet::HIGH_PRIORITY},
    {152, "PlayerInfo", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {153, "PlayerLeft", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {154, "PlayerNameChange", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {155, "PlayerDied", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {156, "PlayerStreamIn", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {157, "PlayerStreamOut", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {158, "PlayerClassByte1", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {159, "PlayerClassByte0", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {160, "PlayerColour", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {161, "PlayerAlpha", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {162, "EnterVehicleNotice", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {163, "EnterVehicleReply", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {164, "PlayerRelayCOut", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {165, "PlayerScore", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {166, "PlayerFlagsHigh", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {167, "PlayerBytePair", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {168, "PlayerRelayAOut", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {169, "PlayerRelayBOut", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {170, "WorldSettingsUpdate", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {171, "ClockUpdate", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {172, "ExtraSettingsUpdate", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {173, "ServerNameUpdate", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {174, "ServerWelcome", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {175, "JoinRejected", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {176, "SpectateTarget", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {177, "SelectionReply", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {178, "KickNotice", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {179, "PlayerHealth", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {180, "PlayerArmour", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {181, "PlayerForceSpawn", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {182, "PlayerForceUnspawn", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {183, "PlayerMoney", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {184, "PlayerPosition", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {185, "PlayerSpeed", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {186, "PlayerSpeedAdd", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {187, "PlayerHeading", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {188, "PlayerLevel", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {189, "PlayerWeaponsReset", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {190, "PlayerWeaponSlot", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {191, "PlayerWeapon", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {192, "PlayerWeaponRemove", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {193, "PlayerFlags", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {194, "PlayerCamera", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {195, "PlayerCameraRestore", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {196, "ScoreList", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {197, "FarPositions", RakNet::UNRELIABLE, RakNet::HIGH_PRIORITY},
    {198, "ShotRelay", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {199, "ProjectileRelay", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {200, "Explosion", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {201, "SoundAtPosition", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {202, "ClientMessage", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {203, "GameMessage", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {204, "ChatRelay", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {205, "PrivateMessageRelay", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {206, "ObjectCreate", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {207, "ObjectDestroy", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {208, "ObjectAlpha", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {209, "ObjectReportFlags", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {210, "ObjectRotateTo", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {211, "ObjectMoveTo", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {212, "ObjectRotation", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {213, "ObjectPosition", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {214, "PickupCreate", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {215, "PickupDestroy", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {216, "PickupAlpha", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {217, "PickupPosition", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {218, "PickupRefreshNotice", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {219, "StreamKeySetUpdate", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {220, "VehicleRules", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {221, "KeyBinds", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {222, "WeaponRules", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {223, "MapMarkerCreate", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {224, "MapMarkerDelete", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {225, "ChannelEntryUpdate", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {226, "ScreenImageShow", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {227, "ScreenImageHide", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {228, "ScreenImagePosition", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {229, "ScreenImageOrigin", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {230, "ScreenImageAngle", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {231, "ScreenImageAlpha", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {232, "ScreenItemFlag", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {233, "ScreenTextShow", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {234, "ScreenTextHide", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {235, "ScreenTextPosition", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {236, "ScreenTextColour", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {238, "VehicleCreate", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {239, "VehicleDestroy", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {240, "VehiclePosition", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {241, "VehicleRotation", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {242, "VehicleColours", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {243, "VehicleSpeed", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {244, "VehicleSpeedAdd", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {245, "VehicleRelativeSpeedAdd", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {246, "VehicleTurnSpeed", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {247, "VehicleTurnSpeedAdd", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {248, "VehicleRelativeTurnSpeedAdd", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {249, "VehicleHealth", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {250, "VehicleDamage", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {251, "VehicleFlags", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {252, "VehicleSyncTaken", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {253, "VehicleSyncGiven", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {254, "VehicleKilled", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {255, "VehicleChannel", RakNet::RELIABLE, RakNet::HIGH_PRIORITY},
    {256, "ServerRedirect", RakNet::RELIABLE_ORDERED, RakNet::LOW_PRIORITY},
    {260, "CheckpointCreate", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {261, "CheckpointDestroy", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {262, "CheckpointUpdate", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {263, "CheckpointColour", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {265, "SphereCreate", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {266, "SphereDestroy", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {267, "SphereUpdate", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
    {268, "SphereColour", RakNet::RELIABLE_ORDERED, RakNet::HIGH_PRIORITY},
};

// Lookups shared by the two tables.
template <class Row, int N>
int RowCount(const Row (&)[N]) {
    return N;
}

template <class Row, int N>
const Row* RowAt(const Row (&table)[N], int index) {
    return index >= 0 && index < N ? &table[index] : nullptr;
}

template <class Row, int N>
const Row* RowWithId(const Row (&table)[N], int id) {
    for (const Row& row : table) {
        if (row.nId == id) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

int GetClientMessageCount() {
    return RowCount(g_aClientMessages);
}

const ClientMessageInfo* GetClientMessage(int index) {
    return RowAt(g_aClientMessages, index);
}

const ClientMessageInfo* FindClientMessage(int id) {
    return RowWithId(g_aClientMessages, id);
}

int GetServerMessageCount() {
    return RowCount(g_aServerMessages);
}

const ServerMessageInfo* GetServerMessage(int index) {
    return RowAt(g_aServerMessages, index);
}

const ServerMessageInfo* FindServerMessage(int id) {
    return RowWithId(g_aServerMessages, id);
}

RakNet::PacketReliability GetServerMessageReliability(int id) {
    const ServerMessageInfo* pInfo = FindServerMessage(id);
    return pInfo ? pInfo->reliability : RakNet::RELIABLE_ORDERED;
}

RakNet::PacketPriority GetServerMessagePriority(int id) {
    const ServerMessageInfo* pInfo = FindServerMessage(id);
    return pInfo ? pInfo->priority : RakNet::HIGH_PRIORITY;
}

int RegisterPacketHandlers(CNetwork* pNetwork) {
    if (!pNetwork) {
        return 0;
    }
    int nRegistered = 0;
    for (const ClientMessageInfo& info : g_aClientMessages) {
        if (info.pHandler && pNetwork->RegisterHandler(info.nId, info.pHandler)) {
            nRegistered++;
        }
    }
    return nRegistered;
}

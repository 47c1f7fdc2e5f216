// The player's life: class selection on the spawn screen, the spawn request
// and its grant, the spawn itself, death, and the spawn and the return to
// class selection that plugins force.
#include "server/net/outgoing_message.h"
#include "server/players/player.h"
#include "server/players/player_class_table.h"
#include "server/players/player_pool.h"
#include "server/plugins/plugin_manager.h"
#include "server/streaming/streamer.h"

namespace {

constexpr int32_t kClassWeaponCount = 3;
constexpr uint8_t kSpawnHealth = 100;

}  // namespace

CPlayerClassTable* CPlayer::ClassTable() const {
    return Server()->pfnGetClassTable(Server()->pServer);
}

int32_t CPlayer::EnsurePlayerClass() const {
    return ClassTable()->EnsureClass();
}

void CPlayer::RequestClass(int32_t direction) {
    Lock();
    if (ClassTable()->GetClassesEnabled() != 0) {
        int32_t count = EnsurePlayerClass();
        m_nClassIndex = static_cast<uint8_t>((m_nClassIndex + count + direction) % count);
        ShowClass(ClassTable()->GetPlayerClass(m_nClassIndex));
        if (CPluginManager* plugins = GetPlugins()) {
            plugins->OnPlayerRequestClass(EventOf(this), m_nClassIndex);
        }
    } else if (CPluginManager* plugins = GetPlugins()) {
        // Without class selection the plugins are told the direction.
        plugins->OnPlayerRequestClass(EventOf(this), direction);
    }
    if (Release()) {
        return;
    }
    if (!IsMarkedForDeletion()) {
        SendSelectionReply();
    }
}

void CPlayer::ShowClass(const PlayerClass* record) {
    const CPlayerClassTable* screen = ClassTable();
    SetCamera(screen->GetSpawnCameraPosition(), screen->GetSpawnCameraLookAt());
    SetPositionVector(&screen->GetSpawnPlayerPosition(), true);
    if (record == nullptr) {
        return;
    }
    SetClassByte1(record->classByte1, true);
    SetClassByte0(record->classByte0, true);
    SetColour(record->colour, true);
    // The player's other weapon slots stay as they are.
    for (int32_t i = 0; i < kClassWeaponCount; i++) {
        if (record->weapons[i] != 0) {
            SetWeapon(record->weapons[i], record->ammo[i], true);
        }
    }
}

void CPlayer::SendSelectionReply() {
    COutgoingMessage message(ServerMessage::SelectionReply);
    SendToSelf(message);
}

void CPlayer::RequestSpawn() {
    Lock();
    CPluginManager* plugins = GetPlugins();
    if (plugins == nullptr || plugins->OnPlayerRequestSpawn(EventOf(this)) != 0) {
        ForceSpawn();
    }
    if (Release()) {
        return;
    }
    // Whether or not the spawn was granted.
    if (!IsMarkedForDeletion()) {
        SendSelectionReply();
    }
}

void CPlayer::ForceSpawn() {
    if (IsMarkedForDeletion() || m_nDownloading != 0 || m_bSpawned != 0) {
        return;
    }
    m_nHealth = kSpawnHealth;
    m_nArmour = 0;
    m_bSpawnGranted = 1;
    COutgoingMessage message(ServerMessage::PlayerForceSpawn);
    SendToSelf(message);
}

void CPlayer::Spawn() {
    if (m_bSpawnGranted == 0) {
        return;
    }
    EnsurePlayerClass();
    const PlayerClass* record = nullptr;
    if (ClassTable()->GetClassesEnabled() != 0) {
        record = ClassTable()->GetPlayerClass(m_nClassIndex);
        if (record == nullptr) {
            return;  // the grant stays for a later spawn message
        }
    }
    m_vSpeed.Zero();
    m_Weapons.Reset();
    ClearHitRecords();
    SetSpawned();
    // Without class selection the player spawns where it stands, unarmed.
    if (record != nullptr) {
        DressAsClass(record);
    }
    m_bCameraSet = 0;
    PlaceInGrid();
    RefreshStreaming();
    if (CPluginManager* plugins = GetPlugins()) {
        plugins->OnPlayerSpawn(EventOf(this));
    }
    m_bSpawnGranted = 0;
}

void CPlayer::DressAsClass(const PlayerClass* record) {
    SetPositionVector(&record->position, true);
    SetHeading(record->angle, true);
    SetClassByte1(record->classByte1, true);
    SetClassByte0(record->classByte0, true);
    SetColour(record->colour, true);
    m_SpeedHistory.Clear();
    for (int32_t i = 0; i < kClassWeaponCount; i++) {
        if (record->weapons[i] != 0) {
            GiveWeapon(record->weapons[i], record->ammo[i], false);
        }
    }
}

void CPlayer::OnDeath(uint8_t killerId, uint8_t reason, uint8_t bodyPart) {
    // Class selection leaves the state at 1, so the state alone would let a
    // player who never spawned die.
    if (m_nState == PLAYER_STATE_NOT_SPAWNED || m_bSpawned == 0) {
        return;
    }
    LeaveVehicle(true);
    ClearSpawned();
    SetState(PLAYER_STATE_NOT_SPAWNED);
    // A client may not name a killer who is not there: the death then has
    // none, for the announcement, the other players and the plugins alike.
    CPlayer* killer = Pool()->Get(killerId);
    uint8_t killerByte = killer != nullptr ? killerId : NO_KILLER;
    Server()->pfnAnnounceDeath(Server()->pServer, this, killer, reason, bodyPart);
    SendDied(killerByte, reason, bodyPart);
    LeaveWorld();
    if (CPluginManager* plugins = GetPlugins()) {
        plugins->OnPlayerDeath(EventOf(this), EventOf(killer), reason, bodyPart);
    }
}

void CPlayer::SendDied(uint8_t killerByte, uint8_t reason, uint8_t bodyPart) {
    COutgoingMessage message(ServerMessage::PlayerDied);
    message.Write(m_nKey);
    message.Write(reason);
    message.Write(killerByte);
    message.Write(bodyPart);
    SendToAll(message);
}

void CPlayer::LeaveWorld() {
    m_bCameraSet = 1;
    ClearHitRecords();
    LeaveGrid();
    if (CStreamer* streamer = Streamer()) {
        streamer->StreamOutBeyondSpectated(this);
    }
}

void CPlayer::ForceUnspawn() {
    if (IsMarkedForDeletion()) {
        return;
    }
    LeaveVehicle(true);
    ClearSpawned();
    SetState(PLAYER_STATE_NOT_SPAWNED);
    LeaveWorld();
    m_nHealth = kSpawnHealth;
    m_nArmour = 0;
    m_Weapons.Reset();
    COutgoingMessage message(ServerMessage::PlayerForceUnspawn);
    SendToSelf(message);
}

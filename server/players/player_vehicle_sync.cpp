// The seated player's sync: what an accepted driver or passenger record
// stores and hands to the vehicle, and the relay of that state to the
// player's viewers that have the vehicle streamed in.
//
// A record is accepted only once its seat is confirmed: before that it
// stores nothing, so that a client on foot cannot name any vehicle and
// report the health and armour it likes. The vehicle is held from the
// confirmation to the end, and the player's seat is read again after each
// event, since a plugin may take the player out or delete the vehicle.
#include "base/position_clamp.h"
#include "server/entities/vehicle.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/players/player_server_hooks.h"
#include "server/players/sync_records.h"
#include "server/plugins/plugin_manager.h"
#include "server/streaming/streamer.h"

namespace {

constexpr uint16_t KEY_GUARDED = 0x0200;
constexpr uint16_t FLAG_KEEP_KEY = 0x0040;
constexpr uint16_t FLAG_KEEP_KEY_IN_VEHICLE = 0x0002;
constexpr uint32_t WORLD_FLAG_DROP_KEY = 0x0040;
constexpr int32_t UPDATE_DRIVER = 2;
constexpr int32_t UPDATE_PASSENGER = 3;

// Holds the vehicle for the length of a scope; null holds nothing.
class CVehicleHold {
public:
    explicit CVehicleHold(CVehicle* vehicle) : m_pVehicle(vehicle) {
        if (m_pVehicle != nullptr) {
            m_pVehicle->Lock();
        }
    }
    ~CVehicleHold() {
        if (m_pVehicle != nullptr) {
            m_pVehicle->Release();
        }
    }
    CVehicleHold(const CVehicleHold&) = delete;
    CVehicleHold& operator=(const CVehicleHold&) = delete;

private:
    CVehicle* m_pVehicle;
};

}  // namespace

void CPlayer::ProcessDriverSync(const DriverSyncRecord* driver, VehicleSyncRecord* record) {
    MarkActive();
    if (m_bSpawned == 0) {
        return;
    }
    CVehicle* vehicle = FindVehicle(driver->nVehicleId);
    // During a grant only the granted seat counts; anything else is a
    // record from before the entry and is dropped without a reset.
    if (m_Entry.IsGranted() && (driver->nVehicleId != m_Entry.GetVehicleId() ||
                                vehicle == nullptr || vehicle->GetDriver() != m_nId)) {
        return;
    }
    CVehicleHold hold(vehicle);
    if (!ConfirmDriverSeat(vehicle) || !IsSeatedIn(vehicle)) {
        return;
    }
    vehicle->KeepFiniteFields(record);
    CVector position(record->afPosition[0], record->afPosition[1], record->afPosition[2]);
    ClampPosition(&position);
    record->afPosition[0] = position.x;
    record->afPosition[1] = position.y;
    record->afPosition[2] = position.z;
    if (!TakeDriverKeys(driver->nKeys) || !IsSeatedIn(vehicle)) {
        return;
    }
    m_nHealth = driver->nHealth;
    m_nArmour = driver->nArmour;
    StorePosition(position.x, position.y, position.z);
    CheckWeapons(driver->nWeapon, driver->nAmmo);
    m_nPendingSync = PENDING_SYNC_DRIVER;
    vehicle->ApplySync(m_nId, record);
    vehicle->MarkUsed();
    SetState(PLAYER_STATE_DRIVER);
    if (IsSeatedIn(vehicle) && GetPlugins() != nullptr) {
        GetPlugins()->OnPlayerUpdate(EventOf(this), UPDATE_DRIVER);
    }
}

// The key-change event may run plugin code; answers false when the player
// was deleted in it.
bool CPlayer::TakeDriverKeys(uint16_t keys) {
    if (keys != m_nKeys && GetPlugins() != nullptr) {
        GetPlugins()->OnPlayerKeysChange(EventOf(this), m_nKeys, keys);
    }
    m_nKeys = keys;
    const PlayerServerHooks* server = Pool()->GetServerHooks();
    bool worldDrops =
        server != nullptr && server->pfnTestWorldFlag(server->pServer, WORLD_FLAG_DROP_KEY);
    if (!(TestFlag(FLAG_KEEP_KEY) && TestFlag(FLAG_KEEP_KEY_IN_VEHICLE) && !worldDrops)) {
        m_nKeys = static_cast<uint16_t>(m_nKeys & ~KEY_GUARDED);
    }
    return !IsMarkedForDeletion();
}

void CPlayer::ProcessPassengerSync(const PassengerSyncRecord* record) {
    MarkActive();
    if (m_bSpawned == 0) {
        return;
    }
    CVehicle* vehicle = FindVehicle(record->nVehicleId);
    uint32_t seat = static_cast<uint32_t>(record->nSeat) - 1u;
    if (m_Entry.IsGranted() &&
        (record->nVehicleId != m_Entry.GetVehicleId() || vehicle == nullptr ||
         seat >= static_cast<uint32_t>(kVehiclePassengerSeats) ||
         vehicle->GetPassenger(static_cast<int32_t>(seat)) != m_nId)) {
        return;
    }
    CVehicleHold hold(vehicle);
    if (!ConfirmPassengerSeat(vehicle, seat) || !IsSeatedIn(vehicle)) {
        return;
    }
    m_nHealth = record->nHealth;
    m_nArmour = record->nArmour;
    SelectSlotZero();
    m_nPendingSync = PENDING_SYNC_PASSENGER;
    SetState(PLAYER_STATE_PASSENGER);
    vehicle->MarkUsed();
    if (IsSeatedIn(vehicle) && GetPlugins() != nullptr) {
        GetPlugins()->OnPlayerUpdate(EventOf(this), UPDATE_PASSENGER);
    }
}

// ---------------------------------------------------------------------------
// Relay

namespace {

// The viewers that have the seated vehicle, in slot order: the relay goes
// to them as one send.
struct SeatedRelay {
    CStreamer* pStreamer;
    uint16_t nVehicleId;
    int anViewers[kMaxPlayers];
    int nCount;
};

bool CollectSeatedViewer(CPlayer* viewer, CPlayer* /*player*/, void* context) {
    SeatedRelay* relay = static_cast<SeatedRelay*>(context);
    uint32_t viewerId = viewer->GetId();
    if (relay->pStreamer->Kind<CVehicle>().IsStreamed(viewerId, relay->nVehicleId) &&
        relay->nCount < kMaxPlayers) {
        relay->anViewers[relay->nCount++] = static_cast<int>(viewerId);
    }
    return true;
}

}  // namespace

void CPlayer::RelayVehicleSync() {
    CStreamer* streamer = GetStreamer();
    uint16_t seatedId = m_Entry.GetSeatedVehicleId();
    CVehicle* vehicle = FindVehicle(seatedId);
    // A vehicle deleted since the record has nothing left to show: no
    // record naming vehicle 0 at the world's origin.
    if (IsMarkedForDeletion() || streamer == nullptr || vehicle == nullptr) {
        return;
    }
    bool driver = m_nPendingSync == PENDING_SYNC_DRIVER;
    COutgoingMessage message(driver ? ServerMessage::DriverSyncRelay
                                    : ServerMessage::PassengerSyncRelay);
    message.Write(m_nId);
    if (driver) {
        DriverSyncRecord own = {m_nKeys,   seatedId,  m_Weapons.GetAmmoAtSlot(m_Weapons.GetSlot()),
                                m_nHealth, m_nArmour, m_Weapons.GetWeapon()};
        VehicleSyncRecord state;
        vehicle->FillSyncRecord(&state);
        WriteBlock(message.Stream(), own);
        WriteBlock(message.Stream(), state);
    } else {
        PassengerSyncRecord own = {seatedId, m_nHealth, m_nArmour, m_Entry.GetSeatNumber()};
        WriteBlock(message.Stream(), own);
    }
    SeatedRelay relay;
    relay.pStreamer = streamer;
    relay.nVehicleId = seatedId;
    relay.nCount = 0;
    streamer->ForEachViewerOfPlayerInSlotOrder(this, &CollectSeatedViewer, &relay);
    if (relay.nCount > 0) {
        Network().SendToPlayers(message, relay.anViewers, relay.nCount);
    }
}

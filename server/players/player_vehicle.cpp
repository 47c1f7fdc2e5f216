// The player's side of vehicle seats: giving up whatever seat or entry it
// holds, and the reset to on foot that follows a seat that did not hold.
#include "server/players/player.h"
#include "server/plugins/plugin_manager.h"

void CPlayer::LeaveVehicle(bool raiseExit) {
    // The vehicle's half comes with the vehicles: the entry point claim and
    // the seat given back at the vehicle, a new syncer for a vehicle this
    // player synced, and with raiseExit the exit event of a seated player.
    // Until vehicles exist no player can hold a claim or a seat.
    static_cast<void>(raiseExit);
    m_nEntryClaim = NO_ENTRY_CLAIM;
    m_nSeatedVehicleId = 0;
    m_nVehicleState = VEHICLE_ENTRY_NONE;
    m_nVehicleId = 0;
    m_nEntryDeadline = 0;
}

void CPlayer::ResetToOnFoot(float zOffset) {
    if (IsMarkedForDeletion()) {
        return;
    }
    LeaveVehicle(true);
    m_nAction = 0;
    m_Weapons.SelectSlotZero();
    m_vSpeed.Zero();
    StorePosition(m_vPosition.x, m_vPosition.y, m_vPosition.z + zOffset);
    m_nPendingSync = PLAYER_STATE_ON_FOOT;
    SetState(PLAYER_STATE_ON_FOOT);
    g_pPluginManager->OnPlayerUpdate(this, 0);
}

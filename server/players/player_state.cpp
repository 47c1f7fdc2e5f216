// The player's setters with their messages, the flag word, worlds,
// spectating, the client flag and the redirect. The setters of the first
// group store and send nothing once the player is marked for deletion.
#include <cstring>

#include "base/position_clamp.h"
#include "base/whole_numbers.h"
#include "server/entities/map_marker_table.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/plugins/plugin_manager.h"

namespace {

// Low enough for the 16-bit field that SetAlpha writes it to, whose top value is 65535.
constexpr int32_t kMaxFadeMs = 50000;
constexpr uint32_t kColourMask = 0xFFFFFF;

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

// A null text goes out as an empty one, so the field is still written and the ones after it keep
// their place in the message.
void WriteText8OrEmpty(COutgoingMessage* msg, const char* text) {
    WriteText8(msg->Stream(), text != nullptr ? text : "");
}

}  // namespace

// The message carries a new health sequence number. Until the client is in step with it,
// CheckGranted ignores reported health, so a record from before the change is not taken for
// cheating. With send false no number is taken, and the next in-step report is compared with the
// new value at once: 100 stored here and 60 reported puts 60 back.
void CPlayer::SetHealth(uint8_t health, bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_nHealth = health;
    if (send) {
        COutgoingMessage msg(ServerMessage::PlayerHealth);
        msg.Write(NextSequence(SEQUENCE_HEALTH));
        msg.Write(health);
        SendToSelf(msg);
    }
}

// Armour has a sequence of its own, so a pending armour change does not hold up the check of
// reported health.
void CPlayer::SetArmour(uint8_t armour, bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_nArmour = armour;
    if (send) {
        COutgoingMessage msg(ServerMessage::PlayerArmour);
        msg.Write(NextSequence(SEQUENCE_ARMOUR));
        msg.Write(armour);
        SendToSelf(msg);
    }
}

void CPlayer::SetMoney(int32_t money, bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_nMoney = money;
    if (send) {
        COutgoingMessage msg(ServerMessage::PlayerMoney);
        // The sign survives as a bit pattern: -1 is written as 0xFFFFFFFF.
        msg.Write(static_cast<uint32_t>(money));
        SendToSelf(msg);
    }
}

// The new total is stored and sent, not the amount. The check for a player marked for deletion is
// left to SetMoney.
void CPlayer::GiveMoney(int32_t amount) {
    // A sum beyond the 32-bit range would wrap a rich player into debt.
    SetMoney(AddSaturated(m_nMoney, amount), true);
}

void CPlayer::SetScore(int32_t score, bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_nScore = score;
    if (send) {
        COutgoingMessage msg(ServerMessage::PlayerScore);
        // Everyone receives this message, so it has to name the player whose score it is.
        msg.Write(m_nKey);
        msg.Write(static_cast<uint32_t>(score));
        SendToAll(msg);
    }
}

// With send false this is a plain store. With send true it is a full teleport: the player leaves
// any vehicle it is in or entering, gets its position and is put on foot with zero speed. Plugin
// events run along the way, so a caller has to expect changed player state afterwards.
void CPlayer::SetPosition(float x, float y, float z, bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    StorePosition(x, y, z);
    if (!send) {
        return;
    }
    RefreshStreaming();
    if (m_Entry.GetState() != VEHICLE_ENTRY_NONE) {
        LeaveVehicle(true);
    }
    COutgoingMessage msg(ServerMessage::PlayerPosition);
    // The stored vector is sent rather than the arguments, because StorePosition has clamped it
    // and a plugin may have moved the player in the exit event just raised.
    WriteBlock(msg.Stream(), m_vPosition);
    SendToSelf(msg);
    ResetToOnFoot(0.0f);
}

// The sync intake and the seat confirmation call this directly, so it makes its own check for
// deletion. Clamping comes before the grid move; otherwise the grid would file the player under
// coordinates that differ from the stored ones.
void CPlayer::StorePosition(float x, float y, float z) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_vPosition = CVector(x, y, z);
    ClampPosition(&m_vPosition);
    PlaceInGrid();
}

void CPlayer::PlaceInGrid() {
    if (m_pGrid != nullptr) {
        m_pGrid->Move(this, &m_GridLink, m_vPosition.x, m_vPosition.y);
    }
}

void CPlayer::LeaveGrid() {
    if (m_pGrid != nullptr) {
        m_pGrid->Remove(&m_GridLink);
    }
}

// A null position is ignored. The coordinates are passed on by value, so the pointer may be to the
// player's own position, which SetPosition overwrites.
void CPlayer::SetPositionVector(const CVector* position, bool send) {
    if (position != nullptr) {
        SetPosition(position->x, position->y, position->z, send);
    }
}

void CPlayer::SetSpeed(float x, float y, float z, bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_vSpeed = CVector(x, y, z);
    if (send) {
        COutgoingMessage msg(ServerMessage::PlayerSpeed);
        WriteBlock(msg.Stream(), m_vSpeed);
        SendToSelf(msg);
    }
}

// The server keeps the sum, while the message carries the change alone: with (1, 0, 0) stored,
// adding (0, 0, 2) stores (1, 0, 2) and sends (0, 0, 2).
void CPlayer::AddSpeed(float dx, float dy, float dz, bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    CVector change(dx, dy, dz);
    m_vSpeed += change;
    if (send) {
        COutgoingMessage msg(ServerMessage::PlayerSpeedAdd);
        WriteBlock(msg.Stream(), change);
        SendToSelf(msg);
    }
}

void CPlayer::SetHeading(float heading, bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_fHeading = heading;
    if (send) {
        COutgoingMessage msg(ServerMessage::PlayerHeading);
        msg.Write(heading);
        SendToSelf(msg);
    }
}

void CPlayer::SetLevel(uint8_t level) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_nLevel = level;
    COutgoingMessage msg(ServerMessage::PlayerLevel);
    msg.Write(level);
    SendToSelf(msg);
}

void CPlayer::ResetWeapons(bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_Weapons.Reset();
    if (send) {
        COutgoingMessage msg(ServerMessage::PlayerWeaponsReset);
        // Resets, grants and removals of weapons share one sequence. CheckWeapons tells TakeReport
        // whether the client is in step with it, so a weapon change sent without a new number
        // would be judged against reports made before it.
        msg.Write(NextSequence(SEQUENCE_WEAPONS));
        SendToSelf(msg);
    }
}

void CPlayer::SetWeaponSlot(int32_t slot) {
    // The deletion check stands first so that a marked player's slot is not changed. A slot that
    // SelectSlot turns down is not announced.
    if (IsMarkedForDeletion() || !m_Weapons.SelectSlot(slot)) {
        return;
    }
    COutgoingMessage msg(ServerMessage::PlayerWeaponSlot);
    msg.Write(static_cast<uint8_t>(slot));
    SendToSelf(msg);
}

void CPlayer::SetWeapon(int32_t weapon, int64_t ammo, bool flag) {
    if (IsMarkedForDeletion()) {
        return;
    }
    // Only a stored weapon is announced: the sync check would kick the
    // player for holding a weapon the server itself sent but never stored.
    int32_t slot = m_Weapons.Store(weapon, ammo);
    if (slot < 0) {
        return;
    }
    COutgoingMessage msg(ServerMessage::PlayerWeapon);
    msg.Write(NextSequence(SEQUENCE_WEAPONS));
    msg.Write(static_cast<uint8_t>(weapon));
    // Read back from the slot, so that the client learns the amount Store really kept of the
    // 64-bit argument.
    msg.Write(m_Weapons.GetAmmoAtSlot(slot));
    msg.Write(static_cast<uint8_t>(flag ? 1 : 0));
    SendToSelf(msg);
}

// A weapon without a slot is dropped here. For others GiftAmmo works out the amount, and SetWeapon
// stores and announces it.
void CPlayer::GiveWeapon(int32_t weapon, int32_t ammo, bool flag) {
    if (m_Weapons.SlotOf(weapon) >= 0) {
        SetWeapon(weapon, m_Weapons.GiftAmmo(weapon, ammo), flag);
    }
}

// Changes the server's record alone; SetWeaponSlot is the one that also tells the client.
void CPlayer::SelectSlotZero() {
    if (!IsMarkedForDeletion()) {
        m_Weapons.SelectSlotZero();
    }
}

void CPlayer::RemoveWeapon(int32_t weapon, bool send) {
    // Remove runs before send is looked at, so the weapon goes even when no message is wanted.
    if (!m_Weapons.Remove(weapon) || !send) {
        return;
    }
    COutgoingMessage msg(ServerMessage::PlayerWeaponRemove);
    msg.Write(NextSequence(SEQUENCE_WEAPONS));
    msg.Write(static_cast<uint8_t>(weapon));
    SendToSelf(msg);
}

void CPlayer::SetColour(uint32_t colour, bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    // The top byte is dropped, and the masked value is also what is sent: 0xFF336699 becomes
    // 0x336699.
    m_nColour = colour & kColourMask;
    if (send) {
        COutgoingMessage msg(ServerMessage::PlayerColour);
        msg.Write(m_nId);
        msg.Write(m_nColour);
        SendToAll(msg);
    }
}

void CPlayer::SetAlpha(int32_t alpha, int32_t fadeMs) {
    if (IsMarkedForDeletion()) {
        return;
    }
    // Clamped before it is narrowed: 300 becomes 255, where the cast alone would give 44. The fade
    // time below is treated alike, so -1 becomes 0 and not 65535.
    m_nAlpha = static_cast<uint8_t>(Clamp(alpha, 0, 255));
    COutgoingMessage msg(ServerMessage::PlayerAlpha);
    msg.Write(m_nId);
    msg.Write(m_nAlpha);
    msg.Write(static_cast<uint16_t>(Clamp(fadeMs, 0, kMaxFadeMs)));
    SendToViewersAndSelf(msg);
}

void CPlayer::SetClassByte1(uint8_t value, bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_nClassByte1 = value;
    if (send) {
        COutgoingMessage msg(ServerMessage::PlayerClassByte1);
        msg.Write(m_nId);
        msg.Write(value);
        SendToViewersAndSelf(msg);
    }
}

void CPlayer::SetClassByte0(uint8_t value, bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_nClassByte0 = value;
    if (send) {
        COutgoingMessage msg(ServerMessage::PlayerClassByte0);
        msg.Write(m_nId);
        msg.Write(value);
        SendToViewersAndSelf(msg);
    }
}

// Both vectors are copies, so the clamp does not reach the caller's own position.
void CPlayer::SetCamera(CVector position, CVector lookAt) {
    if (IsMarkedForDeletion()) {
        return;
    }
    // The point looked at may lie outside the world box; the camera may not.
    ClampPosition(&position);
    m_bCameraSet = 1;
    COutgoingMessage msg(ServerMessage::PlayerCamera);
    WriteBlock(msg.Stream(), position);
    WriteBlock(msg.Stream(), lookAt);
    SendToSelf(msg);
}

void CPlayer::RestoreCamera() {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_bCameraSet = 0;
    COutgoingMessage msg(ServerMessage::PlayerCameraRestore);
    SendToSelf(msg);
}

void CPlayer::SetExtraFlags(uint8_t flags) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_nExtraFlags = flags;
    SendFlags(false);
}

void CPlayer::SetWorld(int32_t world) {
    if (IsMarkedForDeletion()) {
        return;
    }
    // Kept in 16 bits; a world below 1 and one whose low bits are 0 (65536)
    // both become world 1, so that no player is ever in world 0.
    uint16_t stored = static_cast<uint16_t>(world < 1 ? 1 : world);
    if (stored == 0) {
        stored = 1;
    }
    // The stored form is compared, not the argument: a player in world 1 who is sent to 65537
    // stays put, since that is 1 in 16 bits, and no markers or spectators are disturbed.
    if (stored == m_nWorld) {
        return;
    }
    WithdrawMapMarkers();
    m_nWorld = stored;
    SendVisibleMapMarkers();
    // Spectators left in the old world lose sight of this player.
    Pool()->StopSpectatorsOf(this, true);
    RefreshStreaming();
    m_bForceFarPositions = 1;
}

// Unlike SetWorld, this keeps 0 as it is given and leaves the spectators alone.
void CPlayer::SetSecondaryWorld(uint16_t world) {
    if (IsMarkedForDeletion() || world == m_nSecondaryWorld) {
        return;
    }
    WithdrawMapMarkers();
    m_nSecondaryWorld = world;
    SendVisibleMapMarkers();
    RefreshStreaming();
}

// A change of worlds takes the markers of the old worlds off the player's
// map before the change and sends those of the new worlds after it.
void CPlayer::WithdrawMapMarkers() {
    if (CMapMarkerTable* markers = Pool()->GetMapMarkers()) {
        markers->RemoveAllFrom(this);
    }
}

void CPlayer::SendVisibleMapMarkers() {
    if (CMapMarkerTable* markers = Pool()->GetMapMarkers()) {
        markers->SendAllTo(this);
    }
}

// An event is raised when the value really changes, and before it is stored, so a plugin that
// reads the flag in the event still finds the old value. The lock holds the player across the
// event, because the flag is written after it.
void CPlayer::SetClientFlag(bool on) {
    Lock();
    bool was = m_bClientFlag != 0;
    if (GetPlugins() != nullptr && on && !was) {
        GetPlugins()->OnPlayerClientFlagSet(EventOf(this));
    } else if (GetPlugins() != nullptr && !on && was) {
        GetPlugins()->OnPlayerClientFlagCleared(EventOf(this));
    }
    m_bClientFlag = on ? 1 : 0;
    Release();
}

// False means that the address was null and nothing was sent. True says that the message was
// handed over, not that the client acted on it. Nick and passwords may be null and then travel as
// empty texts.
bool CPlayer::SendRedirect(const char* address, uint16_t port, const char* nick,
                           const char* serverPassword, const char* userPassword) {
    if (address == nullptr) {
        return false;
    }
    // The passwords travel to the player only; nothing of them is logged.
    COutgoingMessage msg(ServerMessage::ServerRedirect);
    WriteText8OrEmpty(&msg, address);
    msg.Write(port);
    WriteText8OrEmpty(&msg, nick);
    WriteText8OrEmpty(&msg, serverPassword);
    WriteText8OrEmpty(&msg, userPassword);
    SendToSelf(msg);
    return true;
}

void CPlayer::SetClientStat(uint64_t bits) {
    // The bits are copied, not converted as a number: 0x3FF0000000000000 becomes 1.0.
    std::memcpy(&m_dClientStat, &bits, sizeof(m_dClientStat));
}

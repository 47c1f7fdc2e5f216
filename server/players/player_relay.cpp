// The player's per-frame pass and what it relays: the last accepted sync
// record to every viewer once per frame, the far players' positions every
// 1500 ms, the away state, the shot and byte relays of its client, and the
// budget of what its client has passed on.
#include "base/line_limiter.h"
#include "base/position_clamp.h"
#include "server/entities/weapon_table.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"
#include "server/players/far_position_entry.h"
#include "server/players/player.h"
#include "server/players/player_server_hooks.h"
#include "server/players/stand_base.h"
#include "server/players/sync_records.h"
#include "server/plugins/plugin_calls.h"
#include "server/plugins/plugin_manager.h"
#include "server/streaming/streamer.h"

namespace {

constexpr uint32_t kFarPositionsPeriodMs = 1500;
constexpr uint32_t kAwayAfterMs = 4000;
constexpr uint32_t kShotRelayPeriodMs = 500;

// One relay of an on-foot record, serialised once per form whatever the
// number of viewers and handed to the network once per form: with the
// absolute position, and, for viewers that stream the entity the player
// stands on, with the offset from it.
struct OnFootRelay {
    // Filled in two steps: RelayOnFoot sets the streamer, the entity and zero counts, then
    // SortOnFootViewer adds the viewers. A viewer goes into one list or the other, so kMaxPlayers
    // entries are enough for both arrays.
    CStreamer* pStreamer;
    uint16_t nStandingOn;
    bool bStandBaseExists;
    int anAbsolute[kMaxPlayers];
    int nAbsolute;
    int anOffset[kMaxPlayers];
    int nOffset;
};

// Called by the streamer for the viewers of the relayed player; context must be the OnFootRelay of
// that walk. With five viewers, two of whom stream the entity stood on, three ids end in
// anAbsolute and two in anOffset. If the entity does not exist, all five get the absolute form.
bool SortOnFootViewer(CPlayer* viewer, CPlayer* /*player*/, void* context) {
    OnFootRelay* relay = static_cast<OnFootRelay*>(context);
    bool withOffset = relay->bStandBaseExists &&
                      IsStandBaseStreamedFor(relay->nStandingOn, relay->pStreamer, viewer->GetId());
    if (withOffset && relay->nOffset < kMaxPlayers) {
        relay->anOffset[relay->nOffset++] = viewer->GetId();
    } else if (!withOffset && relay->nAbsolute < kMaxPlayers) {
        relay->anAbsolute[relay->nAbsolute++] = viewer->GetId();
    }
    return true;
}

// aim decides both the message id and whether an aim block follows the record, so the two cannot
// disagree. An empty list returns before a message is built.
void SendOnFootForm(CNetwork& network, const int* viewers, int count, uint8_t playerId,
                    OnFootSyncRecord record, const AimSyncRecord* aim) {
    if (count == 0) {
        return;
    }
    COutgoingMessage message(aim != nullptr ? ServerMessage::AimSyncRelay
                                            : ServerMessage::OnFootSyncRelay);
    message.Write(playerId);
    WriteBlock(message.Stream(), record);
    if (aim != nullptr) {
        WriteBlock(message.Stream(), *aim);
    }
    network.SendToPlayers(message, viewers, count);
}

bool IsFiniteVector(const CVector& v) {
    return IsFiniteFloat(v.x) && IsFiniteFloat(v.y) && IsFiniteFloat(v.z);
}

}  // namespace

void CPlayer::Process() {
    uint32_t now = Now();
    ProcessEntryDeadlines();
    // Records that arrive between two frames collapse into one relay of the newest stored state.
    // While the player is not spawned, this pass leaves the pending kind as it is.
    if (IsSpawned() && m_nPendingSync != PENDING_SYNC_NONE) {
        RelaySync();
        m_nPendingSync = PENDING_SYNC_NONE;
    }
    // Unsigned subtraction keeps this right when the tick wraps: from 0xFFFFFF00 to 0x00000500 is
    // 0x600, or 1536 ms, and the positions are due. Exactly 1500 ms is not yet enough.
    if (now - m_nLastFarPositionsTick > kFarPositionsPeriodMs) {
        SendFarPositions();
        m_nLastFarPositionsTick = now;
    }
    ProcessAway(now);
}

// Reports the change to away once, since the flag stops later frames. It is set before the event,
// so plugins already find the player away. A silence of 4000 ms is still present, 4001 is away.
// There is no spawn test, so a player in class selection can go away too.
void CPlayer::ProcessAway(uint32_t now) {
    if (m_bAway != 0 || now - m_nLastSyncTick <= kAwayAfterMs) {
        return;
    }
    m_bAway = 1;
    if (CPluginManager* plugins = GetPlugins()) {
        plugins->OnPlayerAwayChange(EventOf(this), 1);
    }
}

void CPlayer::RelaySync() {
    if (IsMarkedForDeletion()) {
        return;
    }
    switch (m_nPendingSync) {
        case PENDING_SYNC_ON_FOOT:
            RelayOnFoot(false);
            break;
        case PENDING_SYNC_AIM:
            RelayOnFoot(true);
            break;
        case PENDING_SYNC_DRIVER:
        case PENDING_SYNC_PASSENGER:
            RelayVehicleSync();
            break;
        default:
            break;
    }
}

void CPlayer::RelayOnFoot(bool aiming) {
    CStreamer* streamer = Streamer();
    if (streamer == nullptr) {
        return;
    }
    // Built from the stored state, not from the client's last message.
    OnFootSyncRecord record = MakeEmptyOnFootRecord();
    record.vPosition = m_vPosition;
    record.fHeading = m_fHeading;
    record.vSpeed = m_vSpeed;
    record.nKeys = m_nKeys;
    record.nStandingOn = m_nStandingOn;
    record.nAmmo = m_Weapons.GetAmmoAtSlot(m_Weapons.GetSlot());
    record.nHealth = m_nHealth;
    record.nArmour = m_nArmour;
    record.nAction = m_nAction;
    record.nExtra = m_nFootExtra;
    record.nWeapon = m_Weapons.GetWeapon();
    record.nStatusBits = m_nStatusBits;
    // Filled whether or not the player aims; the pointer below decides if it is sent.
    AimSyncRecord aim = {m_vAimDirection, m_vAimPoint};
    OnFootRelay relay;
    relay.pStreamer = streamer;
    relay.nStandingOn = m_nStandingOn;
    // Looked up once here, not per viewer, because the answer is the same for all of them.
    relay.bStandBaseExists = StandBaseExists(Pool()->GetServerHooks(), m_nStandingOn);
    relay.nAbsolute = 0;
    relay.nOffset = 0;
    streamer->ForEachViewerOfPlayerInSlotOrder(this, &SortOnFootViewer, &relay);
    const AimSyncRecord* aimOrNone = aiming ? &aim : nullptr;
    SendOnFootForm(Network(), relay.anAbsolute, relay.nAbsolute, m_nId, record, aimOrNone);
    // The two forms differ in the position alone, so the record is reused. The absolute form must
    // go out before this line overwrites its position.
    record.vPosition = m_vStandOffset;
    SendOnFootForm(Network(), relay.anOffset, relay.nOffset, m_nId, record, aimOrNone);
}

void CPlayer::SendFarPositions() {
    CStreamer* streamer = Streamer();
    // The player itself is left out, so at most 99 entries are filled and the count fits its byte.
    FarPositionEntry entries[kMaxPlayers];
    uint8_t count = 0;
    Pool()->ForEachNewestFirst([&](CPlayer* other) {
        // Only the main world counts: the secondary and private worlds do not.
        bool far = other != this && other->IsSpawned() && other->m_nWorld == m_nWorld &&
                   (streamer == nullptr || !streamer->IsPlayerStreamed(m_nId, other->GetId()));
        if (far && count < kMaxPlayers) {
            entries[count++] = MakeFarPositionEntry(other->GetId(), other->m_vPosition);
        }
    });
    // The force flag is read and cleared together, so it is good for one message. It lets a list
    // of zero entries through, which is otherwise not sent.
    bool forced = m_bForceFarPositions != 0;
    m_bForceFarPositions = 0;
    if (count == 0 && !forced) {
        return;
    }
    COutgoingMessage message(ServerMessage::FarPositions);
    message.Write(count);
    for (uint8_t i = 0; i < count; i++) {
        WriteBlock(message.Stream(), entries[i]);
    }
    Network().SendToPlayer(m_nId, message);
}

void CPlayer::RelayShot(uint8_t weapon, const CVector* from, const CVector* to) {
    // A shot that is not finite is dropped before it takes the relay's
    // period: it would otherwise reach every viewer's game as it came.
    if (!IsSpawned() || !IsFiniteVector(*from) || !IsFiniteVector(*to)) {
        return;
    }
    uint32_t now = Now();
    // A shot relayed at tick 1000 holds back others up to and including 1500; one at 1501 passes.
    // A weapon that is not relayed returns here before the tick is stored, so it does not delay
    // the next shot.
    if (now - m_nLastShotRelayTick <= kShotRelayPeriodMs ||
        !IsShotRelayWeapon(weapon, Pool()->GetCustomWeapons())) {
        return;
    }
    m_nLastShotRelayTick = now;
    CVector origin = *from;
    ClampPosition(&origin);
    COutgoingMessage message(ServerMessage::ShotRelay);
    message.Write(m_nKey);
    message.Write(weapon);
    WriteBlock(message.Stream(), origin);
    WriteBlock(message.Stream(), *to);
    Network().SendToViewers(message, &CPlayer::ForEachViewer, this);
    // The shooter's own client gets the same message as its viewers.
    Network().SendToPlayer(m_nId, message);
}

// The fold writes the values from left to right, and their types come from the caller's arguments.
// The parameter order and types of the functions below therefore set the message layout: changing
// a uint8_t there to an int changes what is passed to Write.
template <class... T>
void CPlayer::RelayWithKey(ServerMessage id, bool toSelf, T... values) {
    COutgoingMessage message(id);
    message.Write(m_nKey);
    (message.Write(values), ...);
    Network().SendToViewers(message, &CPlayer::ForEachViewer, this);
    if (toSelf) {
        Network().SendToPlayer(m_nId, message);
    }
}

void CPlayer::Relay168(uint8_t a, uint8_t b) {
    if (!IsMarkedForDeletion()) {
        RelayWithKey(ServerMessage::PlayerRelayAOut, false, a, b);
    }
}

void CPlayer::Relay169(uint32_t a, uint8_t b, uint8_t c) {
    if (!IsMarkedForDeletion()) {
        RelayWithKey(ServerMessage::PlayerRelayBOut, false, a, b, c);
    }
}

void CPlayer::Relay172(uint8_t a, uint8_t b, uint8_t c) {
    RelayWithKey(ServerMessage::PlayerRelayCOut, false, a, b, c);
}

// Of the four byte relays here, this one also goes back to the player's own client.
void CPlayer::SendPair167(uint8_t a, uint8_t b) {
    if (!IsMarkedForDeletion()) {
        RelayWithKey(ServerMessage::PlayerBytePair, true, a, b);
    }
}

// True lets the caller relay the message; false means it is over budget and the caller should drop
// it. The refusal is logged here, so callers need no line of their own.
bool CPlayer::TakeRelayBudget(RelayKind kind) {
    uint32_t now = Now();
    if (m_RelayBudget.Take(kind, now)) {
        return true;
    }
    const PlayerServerHooks* server = Server();
    // Both the hook table and this hook may be null. The limiter is then null too, and the line is
    // written without a bound.
    CLineLimiter* limiter = server != nullptr && server->pfnGetLineLimiter != nullptr
                                ? server->pfnGetLineLimiter(server->pServer)
                                : nullptr;
    CallLogMessageFrom(limiter, m_nId, LimitedLine::RelayDropped, now,
                       "Dropping relayed message %d from player %d: over its budget.",
                       GetRelayAllowance(kind).nMessageId, m_nId);
    return false;
}

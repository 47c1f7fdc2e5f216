/*
 * Decides which players, vehicles, pickups, objects, checkpoints and spheres each player has
 * streamed in, and reaches players and vehicles through two replaceable hook tables. Step drives
 * it in small portions: a call handles at most one player and one vehicle, and two cursors
 * remember where the pass goes on. A player's turn first streams out what is too far, then
 * searches around its own position and around the player it spectates. Who sees whom is held as
 * bits per viewer plus a list of viewers per seen player; the bits decide, and a list may keep
 * outdated nodes until its next sweep. The stream key set is separate and goes out through its own
 * sender.
 */
#include "server/streaming/streamer.h"

#include <cmath>
#include <tuple>

#include "server/streaming/stream_kind_impl.h"
#include "transport/rak_net_types.h"

namespace {

// Streaming in at 320 and out at 340 leaves a band where nothing changes: at 330 a streamed player
// stays and an unstreamed one stays away, so small movements at the edge do not toggle it.
const float kPlayerInRadius = 320.0f;
const float kPlayerOutRadius = 340.0f;
// Multiplies the average speed to get the point ahead: a speed of 0.5 along x tests a spot 20
// units further on.
const float kLookAheadFactor = 40.0f;
const float kSyncerRadius = 100.0f;
// Has to stay the square of kSyncerRadius (100 * 100), because the syncer search compares squared
// distances while the grid and the election get the plain radius.
const float kSyncerRadiusSquared = 10000.0f;

// The functions from here on fill the default tables, so the streamer can call a hook without
// first testing its pointer.
CPlayer* GetNoPlayer(CPlayerPool*, uint32_t) {
    return nullptr;
}
uint8_t GetNoPlayerId(CPlayer*) {
    return 255;
}
bool IsNeverTrue(CPlayer*) {
    return false;
}
uint16_t GetNoWorld(CPlayer*) {
    return 0;
}
bool CanSeeNoWorld(CPlayer*, int32_t) {
    return false;
}
CVector GetNoVector(CPlayer*) {
    return CVector();
}
uint8_t GetNoTarget(CPlayer*) {
    return 255;
}
uint16_t GetNoVehicleId(CPlayer*) {
    return 0;
}
void SendNothing(CPlayer*, CPlayer*) {}
void DoNothing(CPlayer*) {}

uint8_t GetNoSeat(CVehicle*) {
    return 255;
}
uint8_t GetNoPassenger(CVehicle*, int32_t) {
    return 255;
}
uint8_t GetNoSyncKind(CVehicle*) {
    return 0;
}
void ElectNobody(CVehicle*, uint8_t, float) {}
void DoNothingToVehicle(CVehicle*) {}
bool ReleaseNothing(CVehicle*) {
    return false;
}
bool IsNeverMarked(CVehicle*) {
    return false;
}

// Until the player code installs its table there are no players.
StreamPlayerHooks NoPlayers() {
    // A hook added to StreamPlayerHooks needs a default here as well, since the calls in the
    // streamer do not check for null.
    StreamPlayerHooks hooks;
    hooks.pfnGet = &GetNoPlayer;
    hooks.pfnGetId = &GetNoPlayerId;
    hooks.pfnIsSpawned = &IsNeverTrue;
    hooks.pfnGetWorld = &GetNoWorld;
    hooks.pfnCanSeeWorld = &CanSeeNoWorld;
    hooks.pfnGetPosition = &GetNoVector;
    hooks.pfnGetAverageSpeed = &GetNoVector;
    hooks.pfnGetSpectateTarget = &GetNoTarget;
    hooks.pfnGetVehicleId = &GetNoVehicleId;
    hooks.pfnSendStreamInTo = &SendNothing;
    hooks.pfnSendStreamOutTo = &SendNothing;
    hooks.pfnLeaveVehicle = &DoNothing;
    return hooks;
}

StreamVehicleHooks NoVehicles() {
    StreamVehicleHooks hooks;
    // The hooks shared by the entity kinds come from the generic empty table; the ones set below
    // exist for vehicles alone.
    hooks.entity = stream_kind_detail::EmptyHooks<CVehicle>::Make();
    hooks.pfnGetDriver = &GetNoSeat;
    hooks.pfnGetPassenger = &GetNoPassenger;
    hooks.pfnGetSyncKind = &GetNoSyncKind;
    hooks.pfnGetSyncer = &GetNoSeat;
    hooks.pfnElectSyncer = &ElectNobody;
    hooks.pfnReassignSyncer = &DoNothingToVehicle;
    hooks.pfnClearSyncer = &DoNothingToVehicle;
    hooks.pfnLock = &DoNothingToVehicle;
    hooks.pfnRelease = &ReleaseNothing;
    hooks.pfnIsMarked = &IsNeverMarked;
    return hooks;
}

}  // namespace

CStreamer::CStreamer(uint32_t nPlayerPassInterval, uint32_t nVehiclePassInterval)
    : m_nPlayerPassInterval(nPlayerPassInterval),
      m_nVehiclePassInterval(nVehiclePassInterval),
      m_PlayerHooks(NoPlayers()),
      m_VehicleHooks(NoVehicles()) {
    m_PlayerGrid.Init(-2400.0f, -2000.0f, 1600.0f, 2000.0f, 50, 50);
    // Calls Init on each kind in the tuple, in tuple order, and gives it this streamer to call
    // back into.
    std::apply([this](auto&... kinds) { (kinds.Init(this), ...); }, m_Kinds);
    // A head must point to itself before its first use: StreamListAppend and the walks follow
    // pPrevious, which is null in a fresh node.
    for (int32_t i = 0; i < STREAM_MAX_PLAYERS; i++) {
        StreamListMakeEmpty(&m_aPlayerLists[i]);
    }
}

CStreamer::~CStreamer() {
    // Drops the keys without a message, unlike ClearKeys, which announces the removals first.
    m_KeySet.Clear();
}

// The table is copied, so the caller's struct may go away afterwards, but later changes to it have
// no effect until it is set again. Null brings back the empty defaults.
void CStreamer::SetPlayerHooks(const StreamPlayerHooks* pHooks) {
    m_PlayerHooks = pHooks != nullptr ? *pHooks : NoPlayers();
}

void CStreamer::SetVehicleHooks(const StreamVehicleHooks* pHooks) {
    m_VehicleHooks = pHooks != nullptr ? *pHooks : NoVehicles();
    // The kind gets the address of the copy held here and not of the caller's table, so the copy
    // has to be made first.
    Kind<CVehicle>().SetHooks(&m_VehicleHooks.entity);
}

// The context is stored as given and handed back with each message, so it must stay valid for as
// long as the sender is installed. Keys added while there is no sender are still kept in the set.
void CStreamer::SetKeyMessageSender(KeyMessageSender pfnSender, void* pContext) {
    m_pfnKeySender = pfnSender;
    m_pKeySenderContext = pContext;
}

// ---------------------------------------------------------------------------
// In-range tests

bool CStreamer::IsInRangeOf(CPlayer* pPlayer, CVector vTarget, float fRadius) {
    // A player who is not spawned is in range of nothing by itself; it can still get things
    // through its spectate target.
    if (!m_PlayerHooks.pfnIsSpawned(pPlayer)) {
        return false;
    }
    // Both sides are compared squared, which spares the square root.
    float fRadiusSquared = fRadius * fRadius;
    CVector vPosition = m_PlayerHooks.pfnGetPosition(pPlayer);
    // Written as "not beyond" so that a NaN distance, which a client can
    // cause through its speed samples, counts as within.
    if (!(GetDistanceSquared(&vPosition, &vTarget) > fRadiusSquared)) {
        return true;
    }
    // The second chance is for a player moving towards the target. At 350 units with a speed of 1
    // straight at it, the point ahead is 310 units away, so a radius of 320 accepts it although
    // the position alone did not.
    CVector vSpeed = m_PlayerHooks.pfnGetAverageSpeed(pPlayer);
    CVector vAhead(vPosition.x + kLookAheadFactor * vSpeed.x,
                   vPosition.y + kLookAheadFactor * vSpeed.y,
                   vPosition.z + kLookAheadFactor * vSpeed.z);
    return !(GetDistanceSquared(&vAhead, &vTarget) > fRadiusSquared);
}

// Measures from the spectated player, including that player's spawn state and look-ahead. Without
// a target the answer is false.
bool CStreamer::IsInRangeOfSpectated(CPlayer* pPlayer, CVector vTarget, float fRadius) {
    CPlayer* pTarget = GetPlayer(m_PlayerHooks.pfnGetSpectateTarget(pPlayer));
    if (pTarget == nullptr) {
        return false;
    }
    return IsInRangeOf(pTarget, vTarget, fRadius);
}

// Either test is enough. An unspawned spectator fails the first and can still pass the second.
bool CStreamer::IsInRange(CPlayer* pPlayer, CVector vTarget, float fRadius) {
    return IsInRangeOf(pPlayer, vTarget, fRadius) ||
           IsInRangeOfSpectated(pPlayer, vTarget, fRadius);
}

// ---------------------------------------------------------------------------
// Players

void CStreamer::MarkPlayerStreamedIn(CPlayer* pViewer, CPlayer* pPlayer) {
    // The bit is stored under the viewer and the list node under the seen player: if 5 comes to
    // see 9, bit 9 of row 5 is set and a node with id 5 joins the list of 9.
    uint32_t nViewerId = GetPlayerId(pViewer);
    uint32_t nPlayerId = GetPlayerId(pPlayer);
    if (nViewerId >= STREAM_MAX_PLAYERS || nPlayerId >= STREAM_MAX_PLAYERS) {
        return;
    }
    if (m_aStreamedPlayers[nViewerId].Test(nPlayerId)) {
        return;
    }
    m_aStreamedPlayers[nViewerId].Set(nPlayerId);
    // A node from an earlier stream-in may still be there, because streaming out clears just the
    // bit. Reusing it keeps a viewer from being listed twice, and so keeps the list within the
    // STREAM_MAX_PLAYERS entries its copies have room for.
    if (m_aListedPlayers[nPlayerId].Test(nViewerId)) {
        return;
    }
    StreamListNode* pNode = AllocNode();
    if (pNode == nullptr) {
        return;
    }
    pNode->nId = static_cast<int32_t>(nViewerId);
    StreamListAppend(&m_aPlayerLists[nPlayerId], pNode);
    m_aListedPlayers[nPlayerId].Set(nViewerId);
}

// Leaves the node and its listed bit alone; SweepPlayerList removes both later, or
// MarkPlayerStreamedIn takes the node up again.
void CStreamer::ClearPlayerStreamedIn(CPlayer* pViewer, CPlayer* pPlayer) {
    uint32_t nViewerId = GetPlayerId(pViewer);
    uint32_t nPlayerId = GetPlayerId(pPlayer);
    if (nViewerId >= STREAM_MAX_PLAYERS || nPlayerId >= STREAM_MAX_PLAYERS) {
        return;
    }
    m_aStreamedPlayers[nViewerId].Reset(nPlayerId);
}

void CStreamer::SweepPlayerList(CPlayer* pPlayer) {
    uint32_t nPlayerId = GetPlayerId(pPlayer);
    if (nPlayerId >= STREAM_MAX_PLAYERS) {
        return;
    }
    // The nodes name viewers: each stays while its viewer exists and still
    // has this player streamed in.
    int32_t nBit = static_cast<int32_t>(nPlayerId);
    m_NodePool.Sweep(
        &m_aPlayerLists[nPlayerId],
        [&](int32_t nViewerId) {
            // Existence alone would not do: a viewer who streamed the player out is still
            // connected, and its node is outdated all the same.
            return GetPlayer(nViewerId) != nullptr && m_aStreamedPlayers[nViewerId].Test(nBit);
        },
        [&](int32_t nViewerId) {
            // The listed bit has to go together with the node. If it stayed set, the next
            // MarkPlayerStreamedIn would believe the node exists and the viewer would be missing
            // from the list.
            m_aStreamedPlayers[nViewerId].Reset(nBit);
            m_aListedPlayers[nPlayerId].Reset(nViewerId);
        });
}

void CStreamer::StreamInPlayerFor(CPlayer* pViewer, CPlayer* pPlayer) {
    // A player in a vehicle comes with the vehicle or not at all.
    uint16_t nVehicleId = m_PlayerHooks.pfnGetVehicleId(pPlayer);
    // Nothing is sent or marked in this case, so a later search tries the player again once the
    // viewer has the vehicle.
    if (nVehicleId != 0 && !Kind<CVehicle>().IsStreamed(GetPlayerId(pViewer), nVehicleId)) {
        return;
    }
    m_PlayerHooks.pfnSendStreamInTo(pPlayer, pViewer);
    MarkPlayerStreamedIn(pViewer, pPlayer);
}

// The hook takes the seen player first and the viewer second, the reverse of this method's own
// parameters.
void CStreamer::StreamOutPlayerFor(CPlayer* pViewer, CPlayer* pPlayer) {
    m_PlayerHooks.pfnSendStreamOutTo(pPlayer, pViewer);
    ClearPlayerStreamedIn(pViewer, pPlayer);
}

bool CStreamer::OnPlayerNearPlayer(void* pFound, void* pSearch) {
    PlayerSearch* pS = static_cast<PlayerSearch*>(pSearch);
    CStreamer* pStreamer = pS->pStreamer;
    const StreamPlayerHooks& players = pStreamer->m_PlayerHooks;
    CPlayer* pOther = static_cast<CPlayer*>(pFound);
    CPlayer* pPlayer = pS->pPlayer;
    // The distance is tested last, after the cheaper reasons to skip: the player itself, one not
    // spawned, another world, or one already streamed in.
    if (pOther == pPlayer || !players.pfnIsSpawned(pOther) ||
        players.pfnGetWorld(pOther) != players.pfnGetWorld(pPlayer) ||
        pStreamer->IsPlayerStreamed(pStreamer->GetPlayerId(pPlayer),
                                    pStreamer->GetPlayerId(pOther)) ||
        !pStreamer->IsInRangeOf(pPlayer, players.pfnGetPosition(pOther), kPlayerInRadius)) {
        return true;
    }
    pStreamer->StreamInPlayerFor(pPlayer, pOther);
    // The two directions are separate bits, so the other player may already see this one. If not,
    // it is streamed in as well on the strength of the one range test above, without waiting for
    // the other player's own turn.
    if (!pStreamer->IsPlayerStreamed(pStreamer->GetPlayerId(pOther),
                                     pStreamer->GetPlayerId(pPlayer))) {
        pStreamer->StreamInPlayerFor(pOther, pPlayer);
    }
    return true;
}

bool CStreamer::OnPlayerNearSpectated(void* pFound, void* pSearch) {
    PlayerSearch* pS = static_cast<PlayerSearch*>(pSearch);
    CStreamer* pStreamer = pS->pStreamer;
    const StreamPlayerHooks& players = pStreamer->m_PlayerHooks;
    CPlayer* pOther = static_cast<CPlayer*>(pFound);
    CPlayer* pPlayer = pS->pPlayer;
    // The worlds compared are those of the found player and of the spectator itself, not of its
    // target.
    if (pOther == pPlayer || players.pfnGetWorld(pOther) != players.pfnGetWorld(pPlayer) ||
        pStreamer->IsPlayerStreamed(pStreamer->GetPlayerId(pPlayer),
                                    pStreamer->GetPlayerId(pOther)) ||
        !pStreamer->IsInRangeOfSpectated(pPlayer, players.pfnGetPosition(pOther),
                                         kPlayerInRadius)) {
        return true;
    }
    // One way only: the spectator is not shown to those around its target.
    pStreamer->StreamInPlayerFor(pPlayer, pOther);
    return true;
}

// Streams the player out for its viewers, except those isKept accepts. The player's id indexes the
// lists unchecked, so callers must have made sure that it is below STREAM_MAX_PLAYERS.
template <class TKeep>
void CStreamer::StreamOutViewersUnless(CPlayer* pPlayer, TKeep isKept) {
    uint32_t nPlayerId = GetPlayerId(pPlayer);
    int32_t anViewers[STREAM_MAX_PLAYERS];
    int32_t nCount = StreamListCopyIds(&m_aPlayerLists[nPlayerId], anViewers);
    for (int32_t i = 0; i < nCount; i++) {
        CPlayer* pViewer = GetPlayer(anViewers[i]);
        // The list may hold outdated nodes, and an earlier stream-out in this loop may have
        // changed things, so existence and bit are read afresh for each viewer.
        if (pViewer != nullptr && IsPlayerStreamed(anViewers[i], nPlayerId) && !isKept(pViewer)) {
            StreamOutPlayerFor(pViewer, pPlayer);
        }
    }
}

// The opposite direction: what this player sees. Lists exist by seen player and not by viewer, so
// this one goes through the slots and reads the bits.
template <class TKeep>
void CStreamer::StreamOutSeenPlayersUnless(CPlayer* pPlayer, TKeep isKept) {
    uint32_t nPlayerId = GetPlayerId(pPlayer);
    for (uint32_t nId = 0; nId < STREAM_MAX_PLAYERS; nId++) {
        CPlayer* pOther = GetPlayer(nId);
        if (pOther != nullptr && IsPlayerStreamed(nPlayerId, nId) && !isKept(pOther)) {
            StreamOutPlayerFor(pPlayer, pOther);
        }
    }
}

bool CStreamer::SeesOccupantOf(CPlayer* pPlayer, CVehicle* pVehicle) {
    uint32_t nPlayerId = GetPlayerId(pPlayer);
    // Seat values go in unchecked, as IsPlayerStreamed answers false for an id outside the player
    // slots.
    if (IsPlayerStreamed(nPlayerId, m_VehicleHooks.pfnGetDriver(pVehicle))) {
        return true;
    }
    for (int32_t nSeat = 0; nSeat < STREAM_PASSENGER_SEATS; nSeat++) {
        if (IsPlayerStreamed(nPlayerId, m_VehicleHooks.pfnGetPassenger(pVehicle, nSeat))) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Queries

bool CStreamer::IsPlayerStreamed(uint32_t nViewerId, uint32_t nPlayerId) const {
    // Callers rely on this test and pass ids straight from seats and hooks; without it such an id
    // would index past the bit rows.
    if (nViewerId >= STREAM_MAX_PLAYERS || nPlayerId >= STREAM_MAX_PLAYERS) {
        return false;
    }
    return m_aStreamedPlayers[nViewerId].Test(static_cast<int32_t>(nPlayerId));
}

// ---------------------------------------------------------------------------
// Viewer iterations

void CStreamer::ForEachViewerOfPlayer(CPlayer* pPlayer, PlayerViewerCallback pfnCallback,
                                      void* pContext) {
    uint32_t nPlayerId = GetPlayerId(pPlayer);
    if (nPlayerId >= STREAM_MAX_PLAYERS) {
        return;
    }
    // Sweeping first means the copy names just the viewers who exist and have the player streamed
    // in at this moment, newest first.
    SweepPlayerList(pPlayer);
    int32_t anViewers[STREAM_MAX_PLAYERS];
    int32_t nCount = StreamListCopyIds(&m_aPlayerLists[nPlayerId], anViewers);
    for (int32_t i = 0; i < nCount; i++) {
        CPlayer* pViewer = GetPlayer(anViewers[i]);
        if (pViewer != nullptr) {
            pfnCallback(pViewer, pPlayer, pContext);
        }
    }
}

// Goes by the bits instead of the list, which gives ascending ids and needs no sweep. A change
// made by a callback counts for the slots still to come.
void CStreamer::ForEachViewerOfPlayerInSlotOrder(CPlayer* pPlayer, PlayerViewerCallback pfnCallback,
                                                 void* pContext) {
    uint32_t nPlayerId = GetPlayerId(pPlayer);
    if (nPlayerId >= STREAM_MAX_PLAYERS) {
        return;
    }
    int32_t nBit = static_cast<int32_t>(nPlayerId);
    for (int32_t nViewerId = 0; nViewerId < STREAM_MAX_PLAYERS; nViewerId++) {
        if (!m_aStreamedPlayers[nViewerId].Test(nBit)) {
            continue;
        }
        if (CPlayer* pViewer = GetPlayer(static_cast<uint32_t>(nViewerId))) {
            pfnCallback(pViewer, pPlayer, pContext);
        }
    }
}

// ---------------------------------------------------------------------------
// The player pass and the per-frame steps

void CStreamer::StreamOutViewersBeyondRange(CPlayer* pPlayer) {
    SweepPlayerList(pPlayer);
    // Position and world of the seen player are the same for all viewers, so they are read once
    // before the loop.
    CVector vPosition = m_PlayerHooks.pfnGetPosition(pPlayer);
    uint16_t nWorld = m_PlayerHooks.pfnGetWorld(pPlayer);
    // Judged from the viewer's side: its position, look-ahead and target.
    StreamOutViewersUnless(pPlayer, [&](CPlayer* pViewer) {
        return IsInRange(pViewer, vPosition, kPlayerOutRadius) &&
               m_PlayerHooks.pfnGetWorld(pViewer) == nWorld;
    });
}

void CStreamer::SearchAround(CPlayer* pPlayer, const CVector& vCentre, bool bSpectated) {
    // Vehicles first, so that a driver coming into range arrives in the same
    // pass as the vehicle it sits in.
    Kind<CVehicle>().SearchAround(pPlayer, vCentre, bSpectated);
    // Lives on the stack and is handed on as a plain pointer, so it is valid for the grid walk
    // only.
    PlayerSearch search = {this, pPlayer};
    // The grid merely proposes candidates around the centre; the callbacks apply the exact range,
    // world and duplicate tests.
    m_PlayerGrid.ForEachInArea(vCentre.x, vCentre.y, kPlayerInRadius,
                               bSpectated ? &OnPlayerNearSpectated : &OnPlayerNearPlayer, &search);
    Kind<CPickup>().SearchAround(pPlayer, vCentre, bSpectated);
    Kind<CObject>().SearchAround(pPlayer, vCentre, bSpectated);
    Kind<CCheckpoint>().SearchAround(pPlayer, vCentre, bSpectated);
    Kind<CSphere>().SearchAround(pPlayer, vCentre, bSpectated);
}

// Removal comes before the searches, so what is found afterwards is judged against bits that are
// already up to date.
void CStreamer::UpdatePlayer(CPlayer* pPlayer) {
    if (GetPlayerId(pPlayer) >= STREAM_MAX_PLAYERS) {
        return;
    }
    Kind<CObject>().StreamOutDistant(pPlayer);
    Kind<CPickup>().StreamOutDistant(pPlayer);
    StreamOutViewersBeyondRange(pPlayer);
    // Vehicles leave only through their own update, death or departure.
    Kind<CVehicle>().Sweep(pPlayer);
    Kind<CCheckpoint>().StreamOutDistant(pPlayer);
    Kind<CSphere>().StreamOutDistant(pPlayer);
    // Both searches can run in one turn: a spawned player with a spectate target gets what is near
    // itself and what is near the target.
    if (m_PlayerHooks.pfnIsSpawned(pPlayer)) {
        SearchAround(pPlayer, m_PlayerHooks.pfnGetPosition(pPlayer), false);
    }
    CPlayer* pTarget = GetPlayer(m_PlayerHooks.pfnGetSpectateTarget(pPlayer));
    if (pTarget != nullptr) {
        SearchAround(pPlayer, m_PlayerHooks.pfnGetPosition(pTarget), true);
    }
}

// Handles the next occupied slot and stops. With players in slots 3 and 7, the first call updates
// 3, the second updates 7, and a third finds nobody further on and sets the cursor back to 0,
// which ends the pass.
void CStreamer::NextPlayer() {
    for (int32_t nId = m_nPlayerCursor; nId < STREAM_MAX_PLAYERS; nId++) {
        CPlayer* pPlayer = GetPlayer(nId);
        if (pPlayer != nullptr) {
            // The cursor moves on before the update, so it already names the next slot while hooks
            // run. After the last slot it returns to 0 at once.
            m_nPlayerCursor = nId + 1 < STREAM_MAX_PLAYERS ? nId + 1 : 0;
            UpdatePlayer(pPlayer);
            return;
        }
    }
    m_nPlayerCursor = 0;
}

// Works like NextPlayer, except that kLastId is itself a valid id and the pass starts at kFirstId.
// The turn only looks for a syncer; who has the vehicle streamed in is not changed by it.
void CStreamer::NextVehicle() {
    for (int32_t nId = m_nVehicleCursor; nId <= StreamTraits<CVehicle>::kLastId; nId++) {
        CVehicle* pVehicle = m_VehicleHooks.entity.Get(nId);
        if (pVehicle != nullptr) {
            m_nVehicleCursor = nId + 1 <= StreamTraits<CVehicle>::kLastId
                                   ? nId + 1
                                   : StreamTraits<CVehicle>::kFirstId;
            FindVehicleSyncer(pVehicle);
            return;
        }
    }
    m_nVehicleCursor = StreamTraits<CVehicle>::kFirstId;
}

StreamStepTimes CStreamer::Step(uint32_t nNow) {
    StreamStepTimes times;
    // A cursor other than 0 means a pass is under way, and it goes on at every call whatever the
    // interval. The interval runs from start to start: with 1000, a pass begun at 5000 and done at
    // 5300 is followed by one at 6000 or later. The unsigned difference also holds when the clock
    // wraps.
    if (m_nPlayerCursor != 0 || nNow - m_nPlayerPassStart >= m_nPlayerPassInterval) {
        if (m_nPlayerCursor == 0) {
            m_nPlayerPassStart = nNow;
        }
        uint64_t nStart = RakNet::GetTimeUS();
        NextPlayer();
        times.bPlayerStep = true;
        times.nPlayerMicroseconds = RakNet::GetTimeUS() - nStart;
    }
    // The same rule as for players, turned round: between passes and before the interval is over,
    // the vehicle part is left out and its fields in times keep their defaults.
    if (m_nVehicleCursor == StreamTraits<CVehicle>::kFirstId &&
        nNow - m_nVehiclePassStart < m_nVehiclePassInterval) {
        return times;
    }
    if (m_nVehicleCursor == StreamTraits<CVehicle>::kFirstId) {
        m_nVehiclePassStart = nNow;
    }
    uint64_t nStart = RakNet::GetTimeUS();
    NextVehicle();
    times.bVehicleStep = true;
    times.nVehicleMicroseconds = RakNet::GetTimeUS() - nStart;
    return times;
}

// ---------------------------------------------------------------------------
// Vehicles

bool CStreamer::IsSeatOutOfWorld(CVehicle* pVehicle, uint8_t nSeatPlayer) {
    // A seat whose id finds no player counts as not out of world, so empty seats are passed over.
    CPlayer* pPlayer = GetPlayer(nSeatPlayer);
    return pPlayer != nullptr && static_cast<int32_t>(m_PlayerHooks.pfnGetWorld(pPlayer)) !=
                                     m_VehicleHooks.entity.pfnGetWorld(pVehicle);
}

// Answers false when a plugin deleted the vehicle from an exit event. Each
// seat is read again after every exit, since the event may have changed them.
bool CStreamer::MakeOccupantsOfOtherWorldsLeave(CVehicle* pVehicle) {
    const StreamVehicleHooks& vehicles = m_VehicleHooks;
    // Seat -1 stands for the driver, and passengers count from 0.
    for (int32_t nSeat = -1; nSeat < STREAM_PASSENGER_SEATS; nSeat++) {
        uint8_t nPlayerId =
            nSeat < 0 ? vehicles.pfnGetDriver(pVehicle) : vehicles.pfnGetPassenger(pVehicle, nSeat);
        if (!IsSeatOutOfWorld(pVehicle, nPlayerId)) {
            continue;
        }
        m_PlayerHooks.pfnLeaveVehicle(GetPlayer(nPlayerId));
        // The vehicle can still be asked here because UpdateVehicle holds its lock. Once it is
        // marked, the remaining seats are left alone.
        if (vehicles.pfnIsMarked(pVehicle)) {
            return false;
        }
    }
    return true;
}

void CStreamer::UpdateVehicleForPlayers(CVehicle* pVehicle) {
    const StreamEntityHooks<CVehicle>& hooks = m_VehicleHooks.entity;
    uint32_t nVehicleId = hooks.pfnGetId(pVehicle);
    CVector vPosition = hooks.pfnGetPosition(pVehicle);
    int32_t nWorld = hooks.pfnGetWorld(pVehicle);
    for (uint32_t nId = 0; nId < STREAM_MAX_PLAYERS; nId++) {
        CPlayer* pPlayer = GetPlayer(nId);
        if (pPlayer == nullptr) {
            continue;
        }
        bool bSameWorld = static_cast<int32_t>(m_PlayerHooks.pfnGetWorld(pPlayer)) == nWorld;
        if (Kind<CVehicle>().IsStreamed(nId, nVehicleId)) {
            // Whoever sits in this vehicle keeps it whatever the distance or world. For others,
            // the gap between kOutRadius and kInRadius works like the one for players.
            if (m_PlayerHooks.pfnGetVehicleId(pPlayer) != nVehicleId &&
                (!IsInRange(pPlayer, vPosition, StreamTraits<CVehicle>::kOutRadius) ||
                 !bSameWorld)) {
                Kind<CVehicle>().StreamOutFor(pPlayer, pVehicle);
            }
        } else if (bSameWorld && IsInRange(pPlayer, vPosition, StreamTraits<CVehicle>::kInRadius)) {
            Kind<CVehicle>().StreamInFor(pPlayer, pVehicle);
        }
    }
}

void CStreamer::UpdateVehicle(CVehicle* pVehicle) {
    const StreamVehicleHooks& vehicles = m_VehicleHooks;
    // Held, so that a plugin deleting it from an exit event only marks it.
    vehicles.pfnLock(pVehicle);
    // Occupants go first, since their exits may end the vehicle; syncer and visibility are looked
    // at only if it survived.
    if (MakeOccupantsOfOtherWorldsLeave(pVehicle)) {
        CPlayer* pSyncer = GetPlayer(vehicles.pfnGetSyncer(pVehicle));
        // A syncer who does not have the vehicle streamed in is replaced before the range update
        // below.
        if (pSyncer != nullptr && !Kind<CVehicle>().IsStreamed(
                                      GetPlayerId(pSyncer), vehicles.entity.pfnGetId(pVehicle))) {
            vehicles.pfnReassignSyncer(pVehicle);
        }
        UpdateVehicleForPlayers(pVehicle);
    }
    // Reached on both paths, so the lock is given back exactly once; pVehicle is not touched after
    // this line.
    vehicles.pfnRelease(pVehicle);
}

// Unlike the check for other worlds, this does not stop when the vehicle gets marked; it goes
// through the remaining seats regardless.
void CStreamer::MakeAllOccupantsLeave(CVehicle* pVehicle) {
    const StreamVehicleHooks& vehicles = m_VehicleHooks;
    for (int32_t nSeat = -1; nSeat < STREAM_PASSENGER_SEATS; nSeat++) {
        uint8_t nPlayerId =
            nSeat < 0 ? vehicles.pfnGetDriver(pVehicle) : vehicles.pfnGetPassenger(pVehicle, nSeat);
        CPlayer* pPlayer = GetPlayer(nPlayerId);
        if (pPlayer != nullptr) {
            m_PlayerHooks.pfnLeaveVehicle(pPlayer);
        }
    }
}

void CStreamer::StreamOutVehicle(CVehicle* pVehicle) {
    const StreamVehicleHooks& vehicles = m_VehicleHooks;
    vehicles.pfnLock(pVehicle);
    vehicles.pfnClearSyncer(pVehicle);
    MakeAllOccupantsLeave(pVehicle);
    // With the seats empty the occupant rule holds nothing back.
    Kind<CVehicle>().StreamOutForAll(pVehicle);
    vehicles.pfnRelease(pVehicle);
}

void CStreamer::FindVehicleSyncer(CVehicle* pVehicle) {
    const StreamVehicleHooks& vehicles = m_VehicleHooks;
    uint8_t nKind = vehicles.pfnGetSyncKind(pVehicle);
    // Vehicles with another sync kind keep the syncer they have; a search by distance concerns
    // just these two.
    if (nKind != STREAM_SYNC_NOBODY && nKind != STREAM_SYNC_PROXIMITY) {
        return;
    }
    // Starting the best distance at 10000 makes the radius part of the comparison: a player 100
    // units away or more can't win, and pBest stays null if nobody is closer.
    SyncerSearch search = {this, pVehicle, vehicles.entity.pfnGetPosition(pVehicle),
                           kSyncerRadiusSquared, nullptr};
    m_PlayerGrid.ForEachInArea(search.vVehiclePosition.x, search.vVehiclePosition.y, kSyncerRadius,
                               &OnPlayerNearVehicle, &search);
    if (search.pBest == nullptr) {
        vehicles.pfnElectSyncer(pVehicle, STREAM_NO_PLAYER, kSyncerRadius);
        return;
    }
    // The election takes a plain distance, so a best of 2500 is passed on as 50.
    float fDistance =
        static_cast<float>(std::sqrt(static_cast<double>(search.fBestDistanceSquared)));
    vehicles.pfnElectSyncer(pVehicle, static_cast<uint8_t>(GetPlayerId(search.pBest)), fDistance);
}

bool CStreamer::OnPlayerNearVehicle(void* pFound, void* pSearch) {
    SyncerSearch* pS = static_cast<SyncerSearch*>(pSearch);
    CPlayer* pPlayer = static_cast<CPlayer*>(pFound);
    if (pPlayer == nullptr) {
        return true;
    }
    CStreamer* pStreamer = pS->pStreamer;
    // A player without the vehicle streamed in is no candidate, however close.
    if (!pStreamer->Kind<CVehicle>().IsStreamed(
            pStreamer->GetPlayerId(pPlayer),
            pStreamer->m_VehicleHooks.entity.pfnGetId(pS->pVehicle))) {
        return true;
    }
    CVector vPosition = pStreamer->m_PlayerHooks.pfnGetPosition(pPlayer);
    float fDistanceSquared = GetDistanceSquared(&vPosition, &pS->vVehiclePosition);
    // Strictly closer only: on a tie the player met first keeps the place.
    if (fDistanceSquared < pS->fBestDistanceSquared) {
        pS->fBestDistanceSquared = fDistanceSquared;
        pS->pBest = pPlayer;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Death and departure of a player

void CStreamer::ReassignSyncsOf(CPlayer* pPlayer) {
    // Both callers run this last, when the player's vehicles have already been streamed out or
    // released.
    uint32_t nPlayerId = GetPlayerId(pPlayer);
    const StreamVehicleHooks& vehicles = m_VehicleHooks;
    for (int32_t nId = StreamTraits<CVehicle>::kFirstId; nId <= StreamTraits<CVehicle>::kLastId;
         nId++) {
        CVehicle* pVehicle = vehicles.entity.Get(nId);
        if (pVehicle != nullptr && vehicles.pfnGetSyncer(pVehicle) == nPlayerId) {
            vehicles.pfnReassignSyncer(pVehicle);
        }
    }
}

void CStreamer::StreamOutAllFor(CPlayer* pPlayer) {
    uint32_t nPlayerId = GetPlayerId(pPlayer);
    if (nPlayerId >= STREAM_MAX_PLAYERS) {
        return;
    }
    // A test that keeps nobody clears everything: first what this player sees, then those who see
    // it.
    StreamOutSeenPlayersUnless(pPlayer, [](CPlayer*) { return false; });
    StreamOutViewersUnless(pPlayer, [](CPlayer*) { return false; });
    // The list may go only now, because the call above still reads the viewers from it.
    m_NodePool.FreeList(&m_aPlayerLists[nPlayerId]);
    m_aStreamedPlayers[nPlayerId].ResetAll();
    // Cleared together with the list, or later viewers would be taken for listed without having a
    // node. Nodes naming this player in the lists of others stay and fall to their next sweep, as
    // the bits behind them are gone.
    m_aListedPlayers[nPlayerId].ResetAll();
    // Whoever takes the slot next starts unseen, whatever was left behind.
    for (int32_t nViewerId = 0; nViewerId < STREAM_MAX_PLAYERS; nViewerId++) {
        m_aStreamedPlayers[nViewerId].Reset(static_cast<int32_t>(nPlayerId));
    }
    Kind<CVehicle>().ReleaseAllFor(pPlayer);
    Kind<CObject>().ReleaseAllFor(pPlayer);
    Kind<CPickup>().ReleaseAllFor(pPlayer);
    Kind<CCheckpoint>().ReleaseAllFor(pPlayer);
    Kind<CSphere>().ReleaseAllFor(pPlayer);
    ReassignSyncsOf(pPlayer);
}

void CStreamer::StreamOutBeyondSpectated(CPlayer* pPlayer) {
    uint32_t nPlayerId = GetPlayerId(pPlayer);
    if (nPlayerId >= STREAM_MAX_PLAYERS) {
        return;
    }
    // Without a target there is no second place to measure from, so the player loses everything.
    if (m_PlayerHooks.pfnGetSpectateTarget(pPlayer) == STREAM_NO_PLAYER) {
        StreamOutAllFor(pPlayer);
        return;
    }
    // Keeps the players within 340 units of the target. If the target id finds no player, the
    // range test fails and they all go.
    StreamOutSeenPlayersUnless(pPlayer, [&](CPlayer* pOther) {
        return IsInRangeOfSpectated(pPlayer, m_PlayerHooks.pfnGetPosition(pOther),
                                    kPlayerOutRadius);
    });
    // Whatever the distance: the dead player vanishes for everybody. The
    // nodes stay for the next sweep.
    StreamOutViewersUnless(pPlayer, [](CPlayer*) { return false; });
    Kind<CVehicle>().StreamOutBeyondSpectated(pPlayer);
    Kind<CObject>().StreamOutBeyondSpectated(pPlayer);
    Kind<CPickup>().StreamOutBeyondSpectated(pPlayer);
    Kind<CCheckpoint>().StreamOutBeyondSpectated(pPlayer);
    Kind<CSphere>().StreamOutBeyondSpectated(pPlayer);
    ReassignSyncsOf(pPlayer);
}

// ---------------------------------------------------------------------------
// Stream keys

void CStreamer::SendKeyMessage(int32_t nPlayerId, const uint8_t* pData, uint32_t nLength) {
    // Without a sender the message is dropped, while the key set itself is changed by the callers
    // as usual.
    if (m_pfnKeySender != nullptr) {
        m_pfnKeySender(m_pKeySenderContext, nPlayerId, pData, nLength);
    }
}

// Bridges the plain callback of WriteBatches to the member function; the context carries the
// streamer and the receiver.
void CStreamer::SendKeyBatch(const uint8_t* pData, uint32_t nLength, void* pContext) {
    KeyBatchTarget* pTarget = static_cast<KeyBatchTarget*>(pContext);
    pTarget->pStreamer->SendKeyMessage(pTarget->nPlayerId, pData, nLength);
}

void CStreamer::AddKey(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    uint64_t nKey = StreamKeySet::MakeKey(a, b, c, d);
    // A key that is already in the set sends nothing. Otherwise -1 is passed as the player id,
    // since the change is not meant for one player.
    if (!m_KeySet.Add(nKey)) {
        return;
    }
    uint8_t abMessage[STREAM_KEY_MESSAGE_MAX_LENGTH];
    // The writer fills abMessage and returns its length while the arguments are evaluated, so the
    // buffer is ready before SendKeyMessage starts.
    SendKeyMessage(-1, abMessage, WriteStreamKeySetUpdate(abMessage, STREAM_KEY_OP_ADD, &nKey, 1));
}

void CStreamer::RemoveKey(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    uint64_t nKey = StreamKeySet::MakeKey(a, b, c, d);
    // Removing a key that is not in the set sends nothing.
    if (!m_KeySet.Remove(nKey)) {
        return;
    }
    uint8_t abMessage[STREAM_KEY_MESSAGE_MAX_LENGTH];
    SendKeyMessage(-1, abMessage,
                   WriteStreamKeySetUpdate(abMessage, STREAM_KEY_OP_REMOVE, &nKey, 1));
}

void CStreamer::ClearKeys() {
    KeyBatchTarget target = {this, -1};
    // The removals are written from the set itself, so it must still be full here and is cleared
    // afterwards.
    m_KeySet.WriteBatches(STREAM_KEY_OP_REMOVE, &SendKeyBatch, &target);
    m_KeySet.Clear();
}

// Brings one player up to date with the whole set, sent as additions; later changes arrive through
// AddKey, RemoveKey and ClearKeys.
void CStreamer::SendKeySetTo(CPlayer* pPlayer) {
    KeyBatchTarget target = {this, static_cast<int32_t>(GetPlayerId(pPlayer))};
    m_KeySet.WriteBatches(STREAM_KEY_OP_ADD, &SendKeyBatch, &target);
}

// The kinds' entry points are called from the entities' sources.
template class CStreamKind<CVehicle>;
// A new kind needs its own line here too: the member definitions come from stream_kind_impl.h, and
// sources that do not include it find them only through these instantiations.
template class CStreamKind<CPickup>;
template class CStreamKind<CObject>;
template class CStreamKind<CCheckpoint>;
template class CStreamKind<CSphere>;

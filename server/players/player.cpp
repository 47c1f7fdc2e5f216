// The player's construction, its destruction, its rename, and the messages
// about it.
#include "server/players/player.h"

#include <cstdio>
#include <cstring>

#include "base/str_copy_n.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"
#include "server/players/player_pool.h"
#include "server/plugins/plugin_manager.h"
#include "server/streaming/streamer.h"

namespace {

constexpr uint32_t kNoSpectateKey = 0xFFFFFFFF;
constexpr uint16_t FLAG_DEFAULT_FROM_SERVER = 0x0100;

// One walk over a player's viewers on behalf of the network's viewers send.
struct ViewerVisit {
    ViewerVisitor pfnVisit;
    void* pContext;
};

// Adapts the streamer's callback, which gets two players, to the network's, which wants only the
// viewer's id; the context carries the network's own function and context through the walk.
bool VisitViewer(CPlayer* viewer, CPlayer* /*player*/, void* context) {
    ViewerVisit* visit = static_cast<ViewerVisit*>(context);
    visit->pfnVisit(viewer->GetId(), visit->pContext);
    return true;
}

}  // namespace

// The player comes as an untyped pointer because the network's send passes it through without
// knowing its type; it must point to a CPlayer. Without a streamer there are no viewers, and
// nothing is visited.
void CPlayer::ForEachViewer(const void* player, ViewerVisitor pfnVisit, void* pContext) {
    CPlayer* viewed = const_cast<CPlayer*>(static_cast<const CPlayer*>(player));
    CStreamer* streamer = viewed->GetStreamer();
    if (streamer == nullptr) {
        return;
    }
    // This record lives on the stack, so the walk has to finish before the method returns.
    ViewerVisit visit = {pfnVisit, pContext};
    streamer->ForEachViewerOfPlayer(viewed, &VisitViewer, &visit);
}

// The id is the low byte of the key: key 0x00012A05 gives id 5. Null names and unique ids are
// stored as empty texts, and longer ones are cut to their buffers.
CPlayer::CPlayer(CPlayerPoolBase& pool, int32_t slot, uint32_t key, const char* name,
                 const char* uniqueId1, const char* uniqueId2)
    // The pool that creates players is always the player pool.
    : m_PoolEntry(static_cast<CPlayerPool&>(pool), this, slot),
      m_nId(static_cast<uint8_t>(key & 0xFF)),
      m_nKey(key),
      m_Weapons(static_cast<CPlayerPool&>(pool).GetCustomWeapons()) {
    // The player enters a grid cell at its first position store, not here.
    if (CStreamer* streamer = Streamer()) {
        m_pGrid = streamer->GetPlayerGrid();
    }
    // Counted from the join, so that a new player is not reported away
    // before its first sync can arrive.
    m_nLastSyncTick = Now();
    StrCopyN(m_szName, name != nullptr ? name : "", sizeof(m_szName));
    StrCopyN(m_szUniqueId1, uniqueId1 != nullptr ? uniqueId1 : "", sizeof(m_szUniqueId1));
    StrCopyN(m_szUniqueId2, uniqueId2 != nullptr ? uniqueId2 : "", sizeof(m_szUniqueId2));
}

CStreamer* CPlayer::GetStreamer() const {
    return Pool()->GetStreamer();
}

CPluginManager* CPlayer::GetPlugins() const {
    return Pool()->GetPlugins();
}

// Without server hooks the time stands at 0.
uint32_t CPlayer::Now() const {
    const PlayerServerHooks* server = Server();
    return server != nullptr ? server->pfnGetTickTime(server->pServer) : 0;
}

void CPlayer::SendToSelf(const COutgoingMessage& message) const {
    Network().SendToPlayer(m_nId, message);
}

void CPlayer::SendToAll(const COutgoingMessage& message) const {
    Network().SendToAll(message);
}

void CPlayer::SendToViewersAndSelf(const COutgoingMessage& message) const {
    Network().SendToViewers(message, &CPlayer::ForEachViewer, this);
    SendToSelf(message);
}

void CPlayer::RefreshStreaming() {
    if (CStreamer* streamer = Streamer()) {
        streamer->RefreshPlayer(this);
    }
}

void CPlayer::SendInitialFlags(bool defaultFlag0100) {
    m_nFlags = INITIAL_PLAYER_FLAGS;
    // The initial word 0x1063 has 0x0100 clear. With the default on, SetFlag makes it 0x1163 and
    // sends it, and the next line sends it again; with it off, SetFlag returns at once and only
    // the next line sends.
    SetFlag(FLAG_DEFAULT_FROM_SERVER, defaultFlag0100);
    SendFlags(false);
}

// Leaves the game step by step while the fields are still alive, since each step reads the id, the
// key or the links. Spectators are released first, so that none keeps watching an id about to fall
// free.
CPlayer::~CPlayer() {
    ReleaseSpectators();
    const PlayerServerHooks* server = Pool()->GetServerHooks();
    if (server != nullptr) {
        server->pfnAnnounceDisconnect(server->pServer, this, m_nDisconnectReason);
    }
    // Raises the exit event of a seated player, so plugins hear that it left the vehicle before
    // they hear of the disconnect.
    LeaveVehicle(true);
    LeaveGrid();
    if (CStreamer* streamer = Streamer()) {
        streamer->StreamOutAllFor(this);
    }
    SendLeftToOthers();
    // The callback runs inside the destructor's body, so a plugin can still read the player's
    // fields during the event, but must not keep the pointer.
    m_PoolEntry.LeaveWithEventAfterUnlink([this] {
        if (CPluginManager* plugins = GetPlugins()) {
            plugins->OnPlayerDisconnect(EventOf(this), m_nDisconnectReason);
        }
    });
}

void CPlayer::ReleaseSpectators() {
    Pool()->StopSpectatorsOf(this, false);
}

void CPlayer::SendLeftToOthers() {
    COutgoingMessage message(ServerMessage::PlayerLeft);
    message.Write(m_nKey);
    message.Write(m_nDisconnectReason);
    Network().SendToAllExcept(m_nId, message);
}

void CPlayer::GetIPString(char* buffer, int32_t size) const {
    if (buffer == nullptr || size <= 0) {
        return;
    }
    CNetwork* network = Pool()->GetNetwork();
    // Without a network the address is 0 and prints as four zeros.
    uint32_t ip = network != nullptr ? network->GetPlayerIP(m_nId) : 0;
    char text[20];
    // The lowest byte is printed first: 0x04030201 gives 1, 2, 3, 4. The longest result has 15
    // characters and fits the local buffer; the copy then cuts it to the caller's size.
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", ip & 0xFF, (ip >> 8) & 0xFF, (ip >> 16) & 0xFF,
                  (ip >> 24) & 0xFF);
    StrCopyN(buffer, text, static_cast<uint32_t>(size));
}

// The private world is the id plus 10000, so player 5 also sees world 10005. A secondary world of
// 0 adds nothing, as world 0 is visible to everyone.
bool CPlayer::CanSeeWorld(int32_t world) const {
    // The whole 32-bit value is compared: a world above 65535 is nobody's.
    return world == 0 || world == static_cast<int32_t>(m_nWorld) ||
           world == static_cast<int32_t>(m_nSecondaryWorld) ||
           world == static_cast<int32_t>(GetPrivateWorld());
}

void CPlayer::SetState(uint8_t state) {
    uint8_t old = m_nState;
    if (CPluginManager* plugins = GetPlugins()) {
        // The event comes before the store, so a handler that asks for the state still gets the
        // old one, and a state it sets itself is overwritten below.
        plugins->OnPlayerStateChange(EventOf(this), old, state);
    }
    m_nState = state;
}

void CPlayer::SetFlag(uint16_t mask, bool on) {
    // The mask should be a single bit, because TestFlag answers true when any bit of it is set:
    // with 0x0400 set, switching on 0x0C00 would return here and leave 0x0800 clear.
    if (TestFlag(mask) == on) {
        return;
    }
    if (on) {
        m_nFlags = static_cast<uint16_t>(m_nFlags | mask);
    } else {
        m_nFlags = static_cast<uint16_t>(m_nFlags & ~mask);
    }
    // Viewers are told only when the changed bit is one they see: 0x0400 reaches them, 0x0100 goes
    // to the player alone.
    SendFlags((mask & VIEWER_FLAG_MASK) != 0);
}

// The player gets its whole flag word and the extra flags; viewers get only the top six bits, so
// 0x1063 reaches them as 0x1000.
void CPlayer::SendFlags(bool toViewers) {
    COutgoingMessage flags(ServerMessage::PlayerFlags);
    flags.Write(m_nFlags);
    flags.Write(m_nExtraFlags);
    SendToSelf(flags);
    if (!toViewers) {
        return;
    }
    COutgoingMessage high(ServerMessage::PlayerFlagsHigh);
    high.Write(m_nId);
    high.Write(static_cast<uint16_t>(m_nFlags & VIEWER_FLAG_MASK));
    Network().SendToViewers(high, &CPlayer::ForEachViewer, this);
}

void CPlayer::Spectate(CPlayer* target) {
    // A player being deleted is no target: its id would soon name nobody, or
    // the next player to take the slot.
    bool fit = target != nullptr && target != this && !target->IsMarkedForDeletion() &&
               target->m_nWorld == m_nWorld;
    if (!fit) {
        target = nullptr;
    }
    uint8_t newTarget = fit ? target->GetId() : NO_SPECTATE_TARGET;
    // Asking again for the same target, or for an unfit one while spectating nobody (255 against
    // 255), raises no event and sends nothing.
    if (newTarget == m_nSpectateTarget) {
        return;
    }
    m_nSpectateTarget = newTarget;
    // The new target is stored first, so the refresh already works with it.
    RefreshStreaming();
    // The event may delete the target, whose key is taken first, or this
    // player (a kick, say): held, it is only marked, and then gets nothing.
    uint32_t targetKey = target != nullptr ? target->GetKey() : kNoSpectateKey;
    Lock();
    if (CPluginManager* plugins = GetPlugins()) {
        plugins->OnPlayerSpectate(EventOf(this), EventOf(target));
    }
    // Release has to be tested first: when it answers true the player may be gone, and the short
    // circuit keeps its mark from being read.
    if (Release() || IsMarkedForDeletion()) {
        return;
    }
    COutgoingMessage message(ServerMessage::SpectateTarget);
    message.Write(targetKey);
    SendToSelf(message);
}

void CPlayer::SendKickNotice(uint8_t value) {
    COutgoingMessage message(ServerMessage::KickNotice);
    message.Write(value);
    SendToSelf(message);
}

// The name is cut to 23 characters before it is checked, so a longer one is judged, and taken, by
// its first 23. A refusal changes and sends nothing.
bool CPlayer::SetName(const char* name) {
    char newName[kMaxPlayerNameLength + 1];
    StrCopyN(newName, name != nullptr ? name : "", sizeof(newName));
    if (!IsValidPlayerName(newName) || !Pool()->IsNameFree(newName)) {
        return false;
    }
    char oldName[kMaxPlayerNameLength + 1];
    // The old name is saved before it is overwritten, because the event reports both. The event
    // gets local copies, which stay intact even if a handler renames the player again.
    StrCopyN(oldName, m_szName, sizeof(oldName));
    StrCopyN(m_szName, newName, sizeof(m_szName));
    COutgoingMessage message(ServerMessage::PlayerNameChange);
    message.Write(m_nKey);
    WriteText8(message.Stream(), m_szName);
    Network().SendToAll(message);
    if (CPluginManager* plugins = GetPlugins()) {
        plugins->OnPlayerNameChange(EventOf(this), oldName, newName);
    }
    return true;
}

// Both info sends use this one writer, so the payload is the same whoever receives it. The order
// is the wire format, and the flag word goes out whole here.
void CPlayer::WriteInfo(COutgoingMessage* message) const {
    message->Write(m_nKey);
    message->Write(m_nColour);
    message->Write(m_nFlags);
    WriteText8(message->Stream(), m_szName);
}

void CPlayer::SendInfoTo(CPlayer* recipient) {
    if (recipient == nullptr) {
        return;
    }
    COutgoingMessage message(ServerMessage::PlayerInfo);
    WriteInfo(&message);
    Network().SendToPlayer(recipient->GetId(), message);
}

void CPlayer::SendInfoToOthers() {
    COutgoingMessage message(ServerMessage::PlayerInfo);
    WriteInfo(&message);
    Network().SendToAllExcept(m_nId, message);
}

void CPlayer::SendStreamInTo(CPlayer* viewer) {
    if (viewer == nullptr) {
        return;
    }
    COutgoingMessage message(ServerMessage::PlayerStreamIn);
    message.Write(m_nKey);
    message.Write(m_nClassByte0);
    message.Write(m_nClassByte1);
    message.Write(m_nAlpha);
    WriteBlock(message.Stream(), m_vPosition);
    message.Write(m_fHeading);
    message.Write(m_Entry.GetSeatedVehicleId());
    message.Write(m_Entry.GetSeatNumber());
    // Unlike the info message, this one masks the flags to the bits viewers may see.
    message.Write(static_cast<uint16_t>(m_nFlags & VIEWER_FLAG_MASK));
    Network().SendToPlayer(viewer->GetId(), message);
}

void CPlayer::SendStreamOutTo(CPlayer* viewer) {
    if (viewer == nullptr) {
        return;
    }
    COutgoingMessage message(ServerMessage::PlayerStreamOut);
    message.Write(m_nKey);
    Network().SendToPlayer(viewer->GetId(), message);
}

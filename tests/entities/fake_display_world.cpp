#include "tests/entities/fake_display_world.h"

#include <cstdio>

#include "server/net/outgoing_message.h"
#include "server/refcounter/entity_pool.h"

CFakeDisplayWorld* CFakeDisplayWorld::s_pWorld = nullptr;

namespace {

// The CPlayer pointers given out here are really FakeDisplayPlayer records. They can be cast back
// by these hooks but must not be used as real players.
FakeDisplayPlayer* AsFake(CPlayer* pPlayer) {
    return reinterpret_cast<FakeDisplayPlayer*>(pPlayer);
}

CPlayer* GetPlayer(CPlayerPool*, int32_t nId) {
    return nId >= 0 && nId < kDisplayPlayerSlots ? CFakeDisplayWorld::s_pWorld->Player(nId)
                                                 : nullptr;
}

// As the player's own rule: world 0, its two worlds and its private world.
bool CanSeeWorld(CPlayer* pPlayer, int32_t nWorld) {
    const FakeDisplayPlayer* p = AsFake(pPlayer);
    // Compared as whole integers, so 65539 does not match world 3. The private world of player 5
    // is 10005.
    return nWorld == 0 || nWorld == p->nWorld || nWorld == p->nSecondaryWorld ||
           nWorld == p->nId + 10000;
}

uint8_t GetId(CPlayer* pPlayer) {
    return AsFake(pPlayer)->nId;
}

void PoolChange(void* pContext, int32_t nKind, int32_t nId, int32_t bDeleted) {
    CFakeDisplayWorld* w = static_cast<CFakeDisplayWorld*>(pContext);
    w->m_Log.push_back("event " + std::to_string(nKind) + " " + std::to_string(nId) + " " +
                       std::to_string(bDeleted));
    if (w->m_OnPoolChange) {
        w->m_OnPoolChange(nKind, nId, bDeleted);
    }
}

void KeyDown(CPlayer* pPlayer, int32_t nSlot) {
    CFakeDisplayWorld::s_pWorld->m_Log.push_back("down " + std::to_string(AsFake(pPlayer)->nId) +
                                                 " " + std::to_string(nSlot));
}

void KeyUp(CPlayer* pPlayer, int32_t nSlot) {
    CFakeDisplayWorld::s_pWorld->m_Log.push_back("up " + std::to_string(AsFake(pPlayer)->nId) +
                                                 " " + std::to_string(nSlot));
}

}  // namespace

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    // Room for a space, two digits and the terminator.
    char digits[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof(digits), i == 0 ? "%02x" : " %02x", bytes[i]);
        text += digits;
    }
    return text;
}

CFakeDisplayWorld::CFakeDisplayWorld() {
    s_pWorld = this;
    m_Hooks.pfnGetPlayer = GetPlayer;
    m_Hooks.pfnGetId = GetId;
    m_Hooks.pfnCanSeeWorld = CanSeeWorld;
    m_Hooks.pfnKeyBindDown = KeyDown;
    m_Hooks.pfnKeyBindUp = KeyUp;
    m_Hooks.poolChange.pfnRaise = &PoolChange;
    m_Hooks.poolChange.pContext = this;
    m_Hooks.pNetwork = &m_Network;
    m_Network.SetSendObserver(&CFakeDisplayWorld::ObserveSend, this);
}

CFakeDisplayWorld::~CFakeDisplayWorld() {
    m_Network.SetSendObserver(nullptr, nullptr);
    for (FakeDisplayPlayer* p : m_apPlayers) {
        delete p;
    }
    s_pWorld = nullptr;
}

void CFakeDisplayWorld::ObserveSend(SendScope scope, int playerIndex,
                                    const COutgoingMessage& message, void* pContext) {
    CFakeDisplayWorld* w = static_cast<CFakeDisplayWorld*>(pContext);
    const int nId = static_cast<int>(message.GetId());
    // The id leads the message data, in one byte below 256 and in two from there on, and is cut
    // off so that the payload starts at the first field.
    const unsigned int idLength = nId < 256 ? 1 : 2;
    std::vector<uint8_t> payload(message.GetData() + idLength,
                                 message.GetData() + message.GetLength());
    std::string to = scope == SEND_TO_PLAYER ? std::to_string(playerIndex) : "all";
    w->m_Log.push_back(to + " " + std::to_string(nId) + ": " + Hex(payload));
    w->m_Messages.emplace_back(nId, payload);
}

CPlayer* CFakeDisplayWorld::AddPlayer(uint8_t nId, uint16_t nWorld, uint16_t nSecondaryWorld) {
    // Replaces a player already in the slot, so pointers to the earlier one become invalid. The id
    // is used as an index and has to be below kDisplayPlayerSlots.
    delete m_apPlayers[nId];
    m_apPlayers[nId] = new FakeDisplayPlayer{nId, nWorld, nSecondaryWorld};
    return Player(nId);
}

CPlayer* CFakeDisplayWorld::Player(uint8_t nId) {
    return nId < kDisplayPlayerSlots ? reinterpret_cast<CPlayer*>(m_apPlayers[nId]) : nullptr;
}

std::vector<std::string> CFakeDisplayWorld::Take() {
    std::vector<std::string> log;
    log.swap(m_Log);
    // The raw messages go with the text log, so Payloads has to be called before Take.
    m_Messages.clear();
    return log;
}

std::vector<std::vector<uint8_t>> CFakeDisplayWorld::Payloads(ServerMessage id) const {
    const int nMessageId = static_cast<int>(id);
    std::vector<std::vector<uint8_t>> payloads;
    for (const auto& message : m_Messages) {
        if (message.first == nMessageId) {
            payloads.push_back(message.second);
        }
    }
    return payloads;
}

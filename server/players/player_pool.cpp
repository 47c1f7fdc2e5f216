/*
 * Admits players into connection slots, gives them their keys, takes them out again, and walks the
 * joined players for the frame pass, spectating, joins and the query snapshot. New tests the slot
 * and the name, creates the player, has it welcomed and then raises the connect event. Delete
 * merely marks a player. Destruction comes back through Remove, so m_nCount falls when a player is
 * really gone and not when its deletion is asked for. Plugin events can delete players in the
 * middle of a walk, which is why locks or slot and key pairs are used around them.
 */
#include "server/players/player_pool.h"

#include <cstring>

#include "base/str_copy_n.h"
#include "server/net/network.h"
#include "server/net/query_info_snapshot.h"
#include "server/players/player.h"
#include "server/plugins/plugin_manager.h"

namespace {

constexpr uint32_t kMinPlayerNameLength = 2;
constexpr uint32_t kKeySlotBits = 8;

bool IsNameCharacter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    // strchr also finds the terminating zero of its string, so a zero byte would pass as a name
    // character without the first test.
    return c != '\0' && std::strchr("-.+[]^=()*!", c) != nullptr;
}

// The network gives the octets from the lowest byte up; the query responder
// sees senders in network byte order.
uint32_t QueryAddressOf(CNetwork* network, int32_t slot) {
    uint32_t nPacked = network != nullptr ? network->GetPlayerIP(slot) : 0;
    unsigned char octets[4];
    for (int i = 0; i < 4; i++) {
        octets[i] = static_cast<unsigned char>(nPacked >> (8 * i));
    }
    uint32_t nAddress;
    // Copying the bytes keeps the octets in this order in memory on a host of either byte order,
    // where a shift would not.
    std::memcpy(&nAddress, octets, sizeof(nAddress));
    return nAddress;
}

unsigned char LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The difference is tested before the end: "Bob" and "bobby" part at the fourth character, zero
// against 'b', so a prefix is not equal.
bool EqualIgnoringAsciiCase(const char* a, const char* b) {
    for (;; a++, b++) {
        unsigned char ca = LowerAscii(static_cast<unsigned char>(*a));
        unsigned char cb = LowerAscii(static_cast<unsigned char>(*b));
        if (ca != cb) {
            return false;
        }
        if (ca == '\0') {
            return true;
        }
    }
}

}  // namespace

bool IsValidPlayerName(char* name) {
    if (name == nullptr) {
        return false;
    }
    size_t length = std::strlen(name);
    if (length < kMinPlayerNameLength || length > kMaxPlayerNameLength) {
        return false;
    }
    for (size_t i = 0; i < length; i++) {
        if (!IsNameCharacter(static_cast<unsigned char>(name[i]))) {
            name[i] = '_';
        }
    }
    return true;
}

CPlayerPool::~CPlayerPool() {
    // Done in the destructor's body, while m_nCount still exists for Remove to lower.
    DeleteAll();
}

bool CPlayerPool::New(int32_t slot, char* name, const char* uniqueId1, const char* uniqueId2) {
    // The slot is tested before any slot is read: callers pass -1 and values
    // up to 255.
    if (!IsValidId(slot) || Get(slot) != nullptr) {
        return false;
    }
    // The order matters: the name is cleaned first, so the search sees it as it will be stored. "a
    // b" becomes "a_b" and is refused when "A_B" is present.
    if (!IsValidPlayerName(name) || !IsNameFree(name)) {
        return false;
    }
    uint32_t generation = State().anGeneration[slot] + 1;
    // The slot fills the low 8 bits, which hold 0 to 99, and the generation the rest: generation 3
    // in slot 5 gives 3 * 256 + 5 = 773.
    uint32_t key = (generation << kKeySlotBits) | static_cast<uint32_t>(slot);
    if (!NewAt(slot, key, name, uniqueId1, uniqueId2)) {
        return false;
    }
    CPlayer* player = Get(slot);
    // The join's first step once the player exists: everything the server
    // sends a newcomer, before the plugins hear of it.
    if (m_pServerHooks != nullptr) {
        m_pServerHooks->pfnWelcome(m_pServerHooks->pServer, player);
    }
    State().anGeneration[slot] = generation;
    // Locked across the connect event: a plugin that deletes the player there
    // only marks it, and the release below destroys it.
    player->Lock();
    if (m_pPlugins != nullptr) {
        m_pPlugins->OnPlayerConnect(EventOf(player));
    }
    // Counted before the release, which may destroy the player: Remove then lowers a count that
    // already includes it, where an unsigned 0 would wrap.
    m_nCount++;
    return !player->Release();
}

bool CPlayerPool::Delete(int32_t id, uint8_t reason) {
    CPlayer* player = Get(id);
    if (player == nullptr) {
        return false;
    }
    if (!player->IsMarkedForDeletion()) {
        player->SetDisconnectReason(reason);
    }
    return player->MarkForDeletion();
}

void CPlayerPool::DeleteAll() {
    // Goes by slot number and not along the list of players, so a player destroyed on the way does
    // not disturb the loop.
    for (int32_t i = 0; i < kMaxPlayers; i++) {
        Delete(i, DISCONNECT_TIMEOUT);
    }
}

void CPlayerPool::Remove(int32_t id) {
    // An empty slot must not lower the count.
    if (Get(id) != nullptr) {
        CPlayerPoolBase::Remove(id);
        m_nCount--;
    }
}

void CPlayerPool::SendAllInfoTo(CPlayer* newPlayer) {
    for (int32_t i = 0; i < kMaxPlayers; i++) {
        CPlayer* player = Get(i);
        if (player != nullptr && player != newPlayer) {
            player->SendInfoTo(newPlayer);
        }
    }
}

// Nobody is left out of the search, so a player's own current name counts as taken too.
bool CPlayerPool::IsNameFree(const char* name) const {
    for (int32_t i = 0; i < kMaxPlayers; i++) {
        const CPlayer* player = Get(i);
        if (player != nullptr && EqualIgnoringAsciiCase(player->GetName(), name)) {
            return false;
        }
    }
    return true;
}

void CPlayerPool::Process() {
    // The walk locks the handled player and the next one, so a kick or a
    // plugin event inside may delete any player, these two included.
    ForEachNewestFirst([this](CPlayer* player) {
        if (player->IsMarkedForDeletion()) {
            return;
        }
        // A pending kick replaces the player's own pass for this frame.
        if (player->GetPendingAction() == PENDING_ACTION_KICK) {
            if (m_pServerHooks != nullptr) {
                m_pServerHooks->pfnKickPlayer(m_pServerHooks->pServer, player->GetId(), false);
            }
        } else {
            player->Process();
        }
    });
}

// target is read again after each spectate event, so the caller must keep it alive throughout.
void CPlayerPool::StopSpectatorsOf(CPlayer* target, bool onlyOtherWorlds) {
    struct Spectator {
        int32_t slot;
        uint32_t key;
    };
    Spectator spectators[kMaxPlayers];
    int32_t count = 0;
    ForEachNewestFirst([&](CPlayer* other) {
        if (other != target && count < kMaxPlayers) {
            spectators[count++] = {other->GetId(), other->GetKey()};
        }
    });
    for (int32_t i = 0; i < count; i++) {
        CPlayer* other = Get(spectators[i].slot);
        // The slot alone is not enough: if the player with key 773 leaves slot 5 and another joins
        // there, the newcomer has key 1029 and is passed over.
        bool stillThere = other != nullptr && other->GetKey() == spectators[i].key;
        if (!stillThere || other->GetSpectateTarget() != target->GetId()) {
            continue;
        }
        if (!onlyOtherWorlds || other->GetWorld() != target->GetWorld()) {
            other->Spectate(nullptr);
        }
    }
}

void CPlayerPool::FillQuerySnapshot(QueryInfoSnapshot* pSnapshot) const {
    for (int32_t i = 0; i < QueryInfoSnapshot::MAX_PLAYERS && i < kMaxPlayers; i++) {
        const CPlayer* pPlayer = Get(i);
        pSnapshot->abPlayerPresent[i] = pPlayer != nullptr ? 1 : 0;
        StrCopyN(pSnapshot->aszPlayerNames[i], pPlayer != nullptr ? pPlayer->GetName() : "",
                 QueryInfoSnapshot::PLAYER_NAME_SIZE);
        pSnapshot->anPlayerAddress[i] = pPlayer != nullptr ? QueryAddressOf(m_pNetwork, i) : 0;
    }
    pSnapshot->nPlayerCount = static_cast<uint16_t>(m_nCount);
}

#include "server/players/player_pool.h"

#include <cstring>
#include <new>

#include "server/core/server.h"
#include "server/players/player.h"
#include "server/plugins/plugin_manager.h"

namespace {

constexpr uint32_t kMinPlayerNameLength = 2;
constexpr uint32_t kKeySlotBits = 8;

bool IsNameCharacter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return c != '\0' && std::strchr("-.+[]^=()*!", c) != nullptr;
}

unsigned char LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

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

CPlayerPool::CPlayerPool() {
    m_ListHead.pPrev = &m_ListHead;
    m_ListHead.pNext = &m_ListHead;
}

CPlayerPool::~CPlayerPool() {
    DeleteAll();
}

bool CPlayerPool::New(int32_t slot, char* name, const char* uniqueId1, const char* uniqueId2) {
    // The slot is tested before any slot is read: callers pass -1 and values
    // up to 255.
    if (!IsValidSlot(slot) || m_apPlayers[slot] != nullptr) {
        return false;
    }
    if (!IsValidPlayerName(name) || !IsNameFree(name)) {
        return false;
    }
    uint32_t generation = m_anGeneration[slot] + 1;
    uint32_t key = (generation << kKeySlotBits) | static_cast<uint32_t>(slot);
    CPlayer* player = new (std::nothrow) CPlayer(this, key, name, uniqueId1, uniqueId2);
    if (player == nullptr) {
        return false;
    }
    m_anGeneration[slot] = generation;
    m_apPlayers[slot] = player;
    // Locked across the connect event: a plugin that deletes the player there
    // only marks it, and the release below destroys it.
    player->Lock();
    if (g_pPluginManager != nullptr) {
        g_pPluginManager->OnPlayerConnect(player);
    }
    m_nCount++;
    return !player->Release();
}

CPlayer* CPlayerPool::Get(int32_t id) const {
    return IsValidSlot(id) ? m_apPlayers[id] : nullptr;
}

uint32_t CPlayerPool::GetGeneration(int32_t slot) const {
    return IsValidSlot(slot) ? m_anGeneration[slot] : 0;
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
    for (int32_t i = 0; i < kMaxPlayers; i++) {
        Delete(i, DISCONNECT_TIMEOUT);
    }
}

void CPlayerPool::Remove(int32_t id) {
    if (IsValidSlot(id) && m_apPlayers[id] != nullptr) {
        m_apPlayers[id] = nullptr;
        m_nCount--;
    }
}

void CPlayerPool::Link(CPlayer* player, Link_t* link) {
    if (link->pOwner != nullptr) {
        return;
    }
    link->pOwner = player;
    link->pPrev = m_ListHead.pPrev;
    link->pNext = &m_ListHead;
    m_ListHead.pPrev->pNext = link;
    m_ListHead.pPrev = link;
}

void CPlayerPool::Unlink(Link_t* link) {
    if (link->pOwner == nullptr) {
        return;
    }
    link->pPrev->pNext = link->pNext;
    link->pNext->pPrev = link->pPrev;
    link->pOwner = nullptr;
    link->pPrev = nullptr;
    link->pNext = nullptr;
}

void CPlayerPool::SendAllInfoTo(CPlayer* newPlayer) {
    for (CPlayer* player : m_apPlayers) {
        if (player != nullptr && player != newPlayer) {
            player->SendInfoTo(newPlayer);
        }
    }
}

bool CPlayerPool::IsNameFree(const char* name) const {
    for (const CPlayer* player : m_apPlayers) {
        if (player != nullptr && EqualIgnoringAsciiCase(player->GetName(), name)) {
            return false;
        }
    }
    return true;
}

void CPlayerPool::Process() {
    // Newest to oldest. The handled player and the next one are both locked
    // while the handled one runs, so a kick or a plugin event inside may
    // delete any player, these two included, without breaking the walk: a
    // locked player stays linked until its last lock is released.
    Link_t* link = m_ListHead.pPrev;
    CPlayer* player = link == &m_ListHead ? nullptr : link->pOwner;
    if (player != nullptr) {
        player->Lock();
    }
    while (player != nullptr) {
        if (!player->IsMarkedForDeletion()) {
            if (player->GetPendingAction() == PENDING_ACTION_KICK) {
                if (g_pServer != nullptr) {
                    g_pServer->KickPlayer(player->GetId(), false);
                }
            } else {
                player->Process();
            }
        }
        Link_t* prev = link->pPrev;
        CPlayer* next = prev == &m_ListHead ? nullptr : prev->pOwner;
        if (next != nullptr) {
            next->Lock();
        }
        player->Release();
        player = next;
        link = prev;
    }
}

void CPlayerPool::StopSpectatorsOf(CPlayer* target, bool onlyOtherWorlds) {
    struct Spectator {
        int32_t slot;
        uint32_t key;
    };
    Spectator spectators[kMaxPlayers];
    int32_t count = 0;
    for (Link_t* link = m_ListHead.pPrev; link != &m_ListHead && count < kMaxPlayers;
         link = link->pPrev) {
        CPlayer* other = link->pOwner;
        if (other != nullptr && other != target) {
            spectators[count++] = {other->GetId(), other->GetKey()};
        }
    }
    for (int32_t i = 0; i < count; i++) {
        CPlayer* other = Get(spectators[i].slot);
        bool stillThere = other != nullptr && other->GetKey() == spectators[i].key;
        if (!stillThere || other->GetSpectateTarget() != target->GetId()) {
            continue;
        }
        if (!onlyOtherWorlds || other->GetWorld() != target->GetWorld()) {
            other->Spectate(nullptr);
        }
    }
}

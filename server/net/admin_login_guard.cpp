#include "server/net/admin_login_guard.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

namespace {

// Comparing digests of both texts takes the same time whatever their
// lengths and wherever they first differ.
bool Sha256(const char* text, unsigned char* digest) {
    unsigned int size = 0;
    return EVP_Digest(text, std::strlen(text), digest, &size, EVP_sha256(), nullptr) == 1;
}

}  // namespace

bool AdminPasswordMatches(const char* given, const char* password) {
    unsigned char a[EVP_MAX_MD_SIZE];
    unsigned char b[EVP_MAX_MD_SIZE];
    if (password[0] == '\0' || !Sha256(given, a) || !Sha256(password, b)) {
        return false;
    }
    return CRYPTO_memcmp(a, b, 32) == 0;
}

CAdminLoginGuard::CAdminLoginGuard() : m_aSlots(), m_aAddresses() {}

bool CAdminLoginGuard::IsRefusing(FailureCount* count, uint32_t now) {
    if (count->bRefusing && now - count->nRefusedSince >= kAdminLoginRefusalMs) {
        count->bRefusing = false;
        count->nFailures = 0;
    }
    return count->bRefusing;
}

bool CAdminLoginGuard::CountFailure(FailureCount* count, uint32_t now) {
    if (count->bRefusing) {
        return false;
    }
    if (count->nFailures == 0 || now - count->nWindowStart > kAdminLoginWindowMs) {
        count->nFailures = 0;
        count->nWindowStart = now;
    }
    if (++count->nFailures < kAdminLoginFailureLimit) {
        return false;
    }
    count->bRefusing = true;
    count->nRefusedSince = now;
    return true;
}

// An address entry that neither refuses nor counts a failure of the last
// minute can be handed to another address.
bool CAdminLoginGuard::IsIdle(FailureCount* count, uint32_t now) {
    if (IsRefusing(count, now)) {
        return false;
    }
    return count->nFailures == 0 || now - count->nWindowStart > kAdminLoginWindowMs;
}

CAdminLoginGuard::FailureCount* CAdminLoginGuard::FindAddress(uint32_t address) {
    for (FailureCount& count : m_aAddresses) {
        if (count.nFailures != 0 && count.nAddress == address) {
            return &count;
        }
    }
    return nullptr;
}

// When every entry is busy, a counting entry gives way before a refusing
// one, and among those the one that began longest ago: the table stays
// bounded however many addresses guess, and a flood of fresh addresses
// cannot end a running refusal while any entry only counts.
CAdminLoginGuard::FailureCount* CAdminLoginGuard::TakeAddress(uint32_t address, uint32_t now) {
    FailureCount* victim = &m_aAddresses[0];
    for (FailureCount& count : m_aAddresses) {
        if (IsIdle(&count, now)) {
            victim = &count;
            break;
        }
        if (GivesWayBefore(count, *victim, now)) {
            victim = &count;
        }
    }
    *victim = FailureCount{};
    victim->nAddress = address;
    return victim;
}

bool CAdminLoginGuard::GivesWayBefore(const FailureCount& a, const FailureCount& b, uint32_t now) {
    if (a.bRefusing != b.bRefusing) {
        return !a.bRefusing;
    }
    uint32_t since = a.bRefusing ? a.nRefusedSince : a.nWindowStart;
    uint32_t otherSince = b.bRefusing ? b.nRefusedSince : b.nWindowStart;
    return now - since > now - otherSince;
}

CAdminLoginGuard::FailureCount* CAdminLoginGuard::FindSlot(int slot, uint32_t key) {
    if (slot < 0 || slot >= kSlotCount) {
        return nullptr;
    }
    FailureCount* count = &m_aSlots[slot];
    if (count->nAddress != key) {
        *count = FailureCount{};
        count->nAddress = key;
    }
    return count;
}

bool CAdminLoginGuard::IsRefused(int slot, uint32_t key, uint32_t address, uint32_t now) {
    FailureCount* bySlot = FindSlot(slot, key);
    bool refused = bySlot != nullptr && IsRefusing(bySlot, now);
    FailureCount* byAddress = FindAddress(address);
    return (byAddress != nullptr && IsRefusing(byAddress, now)) || refused;
}

bool CAdminLoginGuard::RecordFailure(int slot, uint32_t key, uint32_t address, uint32_t now) {
    FailureCount* bySlot = FindSlot(slot, key);
    bool started = bySlot != nullptr && CountFailure(bySlot, now);
    FailureCount* byAddress = FindAddress(address);
    if (byAddress == nullptr) {
        byAddress = TakeAddress(address, now);
    }
    return CountFailure(byAddress, now) || started;
}

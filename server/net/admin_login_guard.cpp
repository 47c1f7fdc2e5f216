/*
 * Decides whether an admin login may be compared at all and keeps the failure counts behind that
 * decision. An attempt is meant to pass IsRefused first, then AdminPasswordMatches, and its
 * outcome goes to RecordFailure or RecordLogin. Connections, addresses, admin addresses and the
 * shared budget all use the same FailureCount: CountFailure opens a window and starts a refusal,
 * and IsRefusing ends it when next asked, since no timer runs. Ticks are compared by unsigned
 * difference, which stays right when the counter wraps.
 */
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
    // An empty password must be turned away here, because an empty given text would have the same
    // digest and match it.
    if (password[0] == '\0' || !Sha256(given, a) || !Sha256(password, b)) {
        return false;
    }
    // 32 is the length of a SHA-256 digest. The buffers are larger, and their bytes beyond it are
    // never written, so comparing whole buffers would fail equal texts.
    return CRYPTO_memcmp(a, b, 32) == 0;
}

CAdminLoginGuard::CAdminLoginGuard() : m_aSlots(), m_aAddresses(), m_aAdmins(), m_Shared() {}

bool CAdminLoginGuard::IsRefusing(FailureCount* count, uint32_t now) {
    // A refusal begun at tick 1000 holds through 60999 and is cleared at 61000. Zeroing the
    // failures gives a full new budget.
    if (count->bRefusing && now - count->nRefusedSince >= kAdminLoginRefusalMs) {
        count->bRefusing = false;
        count->nFailures = 0;
    }
    return count->bRefusing;
}

bool CAdminLoginGuard::CountFailure(FailureCount* count, uint32_t now, uint32_t limit) {
    // Failures during a refusal neither prolong it nor count, so true is returned once per
    // refusal.
    if (count->bRefusing) {
        return false;
    }
    // The window is fixed at its first failure and does not slide: after one at tick 0, a failure
    // at 60000 still adds to it, while one at 60001 opens a new window.
    if (count->nFailures == 0 || now - count->nWindowStart > kAdminLoginWindowMs) {
        count->nFailures = 0;
        count->nWindowStart = now;
    }
    if (++count->nFailures < limit) {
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
        // A zeroed entry also holds address 0, so only a nonzero failure count marks an entry as
        // belonging to its address.
        if (count.nFailures != 0 && count.nAddress == address) {
            return &count;
        }
    }
    return nullptr;
}

// Each busy entry holds a failure of about the last minute (its first, or
// the one that began its refusal), and the shared budget lets about 100 a
// minute in, so a full table is rare. When it is full, the new address
// waits rather than end another address's count.
CAdminLoginGuard::FailureCount* CAdminLoginGuard::TakeAddress(uint32_t address, uint32_t now) {
    FailureCount* count = FindIdleAddress(now);
    if (count != nullptr) {
        *count = FailureCount{};
        // FindAddress cannot see the entry until a failure is counted in it, so the caller has to
        // count one straight away.
        count->nAddress = address;
    }
    return count;
}

CAdminLoginGuard::FailureCount* CAdminLoginGuard::FindIdleAddress(uint32_t now) {
    for (FailureCount& count : m_aAddresses) {
        if (IsIdle(&count, now)) {
            return &count;
        }
    }
    return nullptr;
}

CAdminLoginGuard::AdminAddress* CAdminLoginGuard::FindAdmin(uint32_t address) {
    for (AdminAddress& admin : m_aAdmins) {
        if (admin.bUsed && admin.count.nAddress == address) {
            return &admin;
        }
    }
    return nullptr;
}

CAdminLoginGuard::AdminAddress* CAdminLoginGuard::TakeAdmin(uint32_t now) {
    AdminAddress* oldest = &m_aAdmins[0];
    for (AdminAddress& admin : m_aAdmins) {
        if (!admin.bUsed) {
            return &admin;
        }
        // Ages are compared, not ticks, so the order survives a wrap: at now 100, a login at
        // 4294967000 is 396 old and one at 50 is 50 old.
        if (now - admin.nLastLogin > now - oldest->nLastLogin) {
            oldest = &admin;
        }
    }
    return oldest;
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
    // A known admin address is answered before the shared budget and the address table are looked
    // at, so neither can refuse it.
    if (AdminAddress* admin = FindAdmin(address)) {
        return IsRefusing(&admin->count, now) || refused;
    }
    if (IsRefusing(&m_Shared, now)) {
        return true;
    }
    if (FailureCount* byAddress = FindAddress(address)) {
        return IsRefusing(byAddress, now) || refused;
    }
    // This only looks for room and takes no entry; RecordFailure takes one if the attempt fails.
    return FindIdleAddress(now) == nullptr || refused;
}

bool CAdminLoginGuard::RecordFailure(int slot, uint32_t key, uint32_t address, uint32_t now,
                                     bool* sharedRefusalStarts) {
    if (sharedRefusalStarts != nullptr) {
        *sharedRefusalStarts = false;
    }
    FailureCount* bySlot = FindSlot(slot, key);
    bool started = bySlot != nullptr && CountFailure(bySlot, now, kAdminLoginFailureLimit);
    if (AdminAddress* admin = FindAdmin(address)) {
        // CountFailure stands left of the || because it must run even when the connection's count
        // has already started a refusal.
        return CountFailure(&admin->count, now, kAdminLoginFailureLimit) || started;
    }
    bool sharedStarts = CountFailure(&m_Shared, now, kAdminLoginSharedFailureLimit);
    if (sharedRefusalStarts != nullptr) {
        *sharedRefusalStarts = sharedStarts;
    }
    FailureCount* byAddress = FindAddress(address);
    // With the table full this stays null, and the failure counts only against the connection and
    // the shared budget.
    if (byAddress == nullptr) {
        byAddress = TakeAddress(address, now);
    }
    bool addressStarts =
        byAddress != nullptr && CountFailure(byAddress, now, kAdminLoginFailureLimit);
    return addressStarts || started;
}

void CAdminLoginGuard::RecordLogin(uint32_t address, uint32_t now) {
    AdminAddress* admin = FindAdmin(address);
    if (admin == nullptr) {
        admin = TakeAdmin(now);
        *admin = AdminAddress{};
        admin->bUsed = true;
        admin->count.nAddress = address;
        // The failures it made before it logged in still count against it.
        if (FailureCount* byAddress = FindAddress(address)) {
            // The whole count moves, including its window and any running refusal, and clearing
            // the old entry frees it for another address.
            admin->count = *byAddress;
            *byAddress = FailureCount{};
        }
    }
    admin->nLastLogin = now;
}

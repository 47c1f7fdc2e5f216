// The admin login's defences against guessing: the password is compared in
// constant time, and what may be compared at all is budgeted.
//
// - A connection, and an address, that failed 5 times within a minute is
//   refused for a minute without the text being compared. Counting by
//   address as well as by slot keeps a guesser who reconnects after every
//   few attempts in the same count.
// - All addresses together: after 100 failures within a minute, logins from
//   every address that has not logged in before are refused for a minute,
//   so that guessing from many addresses gains no more than that.
// - An address that has logged in as admin before is exempt from that
//   shared budget and keeps a count of its own, so that other addresses'
//   failures cannot shut it out. Its own count still applies: a guesser
//   behind the same address shares it.
// - A new address for which the table has no free entry is refused: an
//   entry that still counts or refuses is never handed to another address,
//   which would give that one a fresh budget.
#pragma once

#include <cstdint>

constexpr uint32_t kAdminLoginFailureLimit = 5;
constexpr uint32_t kAdminLoginSharedFailureLimit = 100;
constexpr uint32_t kAdminLoginWindowMs = 60000;
constexpr uint32_t kAdminLoginRefusalMs = 60000;

// True only when the admin password is set and given equals it byte for
// byte. The time taken does not depend on where the texts differ nor on
// their lengths.
bool AdminPasswordMatches(const char* given, const char* password);

class CAdminLoginGuard {
public:
    static constexpr int kSlotCount = 100;
    static constexpr int kAddressCount = 128;
    // Addresses that have logged in; the one whose last login is the oldest
    // gives way to a new one.
    static constexpr int kAdminAddressCount = 32;

    CAdminLoginGuard();

    // The connection is named by its slot and a key that tells a later
    // connection in the same slot apart (the player's key): a new connection
    // starts with a clean count, while its address keeps its own.
    // True while the attempt may not be compared: its connection or address
    // is refused, the shared budget is used up and the address has not
    // logged in before, or the address is new and the table is full.
    bool IsRefused(int slot, uint32_t key, uint32_t address, uint32_t now);
    // Counts a failed comparison; answers true when it starts a refusal of
    // the connection or the address. When sharedRefusalStarts is given, it
    // tells whether the failure used up the shared budget.
    bool RecordFailure(int slot, uint32_t key, uint32_t address, uint32_t now,
                       bool* sharedRefusalStarts = nullptr);
    // Remembers the address of a successful login, with the failures it
    // counted so far.
    void RecordLogin(uint32_t address, uint32_t now);

private:
    struct FailureCount {
        uint32_t nAddress;  // or, for a slot, the connection's key
        uint32_t nWindowStart;
        uint32_t nRefusedSince;
        uint32_t nFailures;
        bool bRefusing;
    };
    struct AdminAddress {
        FailureCount count;
        uint32_t nLastLogin;
        bool bUsed;
    };

    static bool IsRefusing(FailureCount* count, uint32_t now);
    static bool CountFailure(FailureCount* count, uint32_t now, uint32_t limit);
    static bool IsIdle(FailureCount* count, uint32_t now);
    // The count of the connection; null for a slot outside the table.
    FailureCount* FindSlot(int slot, uint32_t key);
    FailureCount* FindAddress(uint32_t address);
    // An idle entry for the address; null when every entry is busy.
    FailureCount* TakeAddress(uint32_t address, uint32_t now);
    // The first idle entry, left as it is; null when every entry is busy.
    FailureCount* FindIdleAddress(uint32_t now);
    AdminAddress* FindAdmin(uint32_t address);
    AdminAddress* TakeAdmin(uint32_t now);

    FailureCount m_aSlots[kSlotCount];
    FailureCount m_aAddresses[kAddressCount];
    AdminAddress m_aAdmins[kAdminAddressCount];
    FailureCount m_Shared;
};

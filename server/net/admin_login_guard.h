// The admin login's defences against guessing: the password is compared in
// constant time, and a connection or an address that failed too often within
// a minute is refused for a minute without the text being compared at all.
// Counting by address as well as by slot keeps a guesser who reconnects after
// every few attempts in the same count.
#pragma once

#include <cstdint>

constexpr uint32_t kAdminLoginFailureLimit = 5;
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

    CAdminLoginGuard();

    // The connection is named by its slot and a key that tells a later
    // connection in the same slot apart (the player's key): a new connection
    // starts with a clean count, while its address keeps its own.
    // True while the connection or the address is refused.
    bool IsRefused(int slot, uint32_t key, uint32_t address, uint32_t now);
    // Counts a failed comparison; answers true when it starts a refusal.
    bool RecordFailure(int slot, uint32_t key, uint32_t address, uint32_t now);

private:
    struct FailureCount {
        uint32_t nAddress;  // or, for a slot, the connection's key
        uint32_t nWindowStart;
        uint32_t nRefusedSince;
        uint8_t nFailures;
        bool bRefusing;
    };

    static bool IsRefusing(FailureCount* count, uint32_t now);
    static bool CountFailure(FailureCount* count, uint32_t now);
    static bool IsIdle(FailureCount* count, uint32_t now);
    static bool GivesWayBefore(const FailureCount& a, const FailureCount& b, uint32_t now);
    // The count of the connection; null for a slot outside the table.
    FailureCount* FindSlot(int slot, uint32_t key);
    FailureCount* FindAddress(uint32_t address);
    FailureCount* TakeAddress(uint32_t address, uint32_t now);

    FailureCount m_aSlots[kSlotCount];
    FailureCount m_aAddresses[kAddressCount];
};

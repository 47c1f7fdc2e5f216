#pragma once

#include <cstdint>

// Base of every entity class. Code that keeps an entity across a call that may
// delete it (above all a plugin callback) locks it first; deleting a locked
// entity only marks it, and the release that drops its last lock destroys it.
// The counter and the flags are plain fields: everything runs on the main
// thread, the locks are lifetime counts, not thread locks.
class IRefCounter {
public:
    IRefCounter() = default;
    IRefCounter(const IRefCounter&) = delete;
    IRefCounter& operator=(const IRefCounter&) = delete;
    virtual ~IRefCounter() = default;

    void Lock() { m_nLockCounter++; }

    // Drops one lock. Answers true when this call destroyed the entity; the
    // caller must not touch it again then.
    bool Release();

    bool IsMarkedForDeletion() const { return m_bMarkedForDeletion != 0; }
    bool IsDeleted() const { return m_bDeleted != 0; }
    int32_t GetLockCount() const { return m_nLockCounter; }

    // Marks the entity and destroys it at once when nobody holds it. Answers
    // true when it was destroyed by this call.
    bool MarkForDeletion();

    // Used by the pools while they tear down: the entity counts as deleted
    // from now on, so no later Delete or Release destroys it a second time.
    void MarkDestroying() {
        m_bMarkedForDeletion = 1;
        m_bDeleted = 1;
    }

    int32_t m_nLockCounter = 0;
    uint8_t m_bMarkedForDeletion = 0;
    uint8_t m_bDeleted = 0;
};

// One name of a stored content: its path below the store's root, with "/"
// between directories and the letters as found on disk.
#pragma once

class CNetFileSlotInstance {
public:
    explicit CNetFileSlotInstance(const char* name);
    virtual ~CNetFileSlotInstance() = default;

    void SetName(const char* name);
    const char* GetName() const { return m_szName; }

private:
    char m_szName[128];
};

// The player classes a joined player picks from before spawning, the switch
// that turns class selection on or off, and where the class-selection screen
// places the player and its camera.
#pragma once

#include <cstdint>

#include "base/vector.h"
#include "server/players/player_class.h"

constexpr int32_t kMaxPlayerClassCount = 50;

class CPlayerClassTable {
public:
    // Appends a copy (its position unclamped) and answers its index; -1 and
    // nothing stored once the table is full. There is no way to remove one.
    int32_t AddPlayerClass(const PlayerClass* record);
    // A table without classes gets the default class, as a plugin would add
    // it (so that plugins find it in the table); answers the class count.
    int32_t EnsureClass();
    // Null unless 0 <= index < the count.
    const PlayerClass* GetPlayerClass(int32_t index) const;
    int32_t GetClassCount() const { return m_nClassCount; }

    uint8_t GetClassesEnabled() const { return m_bClassesEnabled; }
    void SetClassesEnabled(uint8_t on) { m_bClassesEnabled = on; }

    // Stored clamped to the world box; read at the next class request.
    void SetSpawnPlayerPosition(float x, float y, float z);
    void SetSpawnCameraPosition(float x, float y, float z);
    void SetSpawnCameraLookAt(float x, float y, float z);
    const CVector& GetSpawnPlayerPosition() const { return m_vSpawnPlayerPos; }
    const CVector& GetSpawnCameraPosition() const { return m_vSpawnCameraPos; }
    const CVector& GetSpawnCameraLookAt() const { return m_vSpawnCameraLookAt; }

private:
    PlayerClass m_aClasses[kMaxPlayerClassCount];
    int32_t m_nClassCount = 0;
    uint8_t m_bClassesEnabled = 1;
    CVector m_vSpawnPlayerPos{475.755f, -1717.149f, 63.102f};
    CVector m_vSpawnCameraPos{477.508f, -1720.071f, 65.049f};
    CVector m_vSpawnCameraLookAt{475.755f, -1717.149f, 63.102f};
};

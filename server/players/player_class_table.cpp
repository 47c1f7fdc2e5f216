/*
 * Classes fill a fixed array from the front and are not moved afterwards, so an index once
 * answered keeps naming the same record. The default class goes in through the same append as any
 * other, and the three spawn vectors share one clamping helper.
 */
#include "server/players/player_class_table.h"

#include "base/position_clamp.h"

namespace {

// The class that a server without classes offers.
constexpr uint32_t kDefaultClassColour = 0xFFAA5500;
constexpr float kDefaultClassX = -657.786f;
constexpr float kDefaultClassY = 762.576f;
constexpr float kDefaultClassZ = 11.601f;
constexpr uint8_t kDefaultClassWeapon = 17;
constexpr uint16_t kDefaultClassAmmo = 100;

void StoreClamped(CVector* field, float x, float y, float z) {
    *field = CVector(x, y, z);
    ClampPosition(field);
}

}  // namespace

int32_t CPlayerClassTable::AddPlayerClass(const PlayerClass* record) {
    // At 50 classes the count is one past the last index, so this test must precede the write.
    if (record == nullptr || m_nClassCount >= kMaxPlayerClassCount) {
        return -1;
    }
    m_aClasses[m_nClassCount] = *record;
    // Answers the old count: the first class gets index 0 and leaves a count of 1.
    return m_nClassCount++;
}

int32_t CPlayerClassTable::EnsureClass() {
    if (m_nClassCount == 0) {
        // Fields not set below keep their zeros: angle 0 and no second or third weapon.
        PlayerClass record;
        record.colour = kDefaultClassColour;
        record.position = CVector(kDefaultClassX, kDefaultClassY, kDefaultClassZ);
        record.weapons[0] = kDefaultClassWeapon;
        record.ammo[0] = kDefaultClassAmmo;
        AddPlayerClass(&record);
    }
    return m_nClassCount;
}

const PlayerClass* CPlayerClassTable::GetPlayerClass(int32_t index) const {
    if (index < 0 || index >= m_nClassCount) {
        return nullptr;
    }
    return &m_aClasses[index];
}

void CPlayerClassTable::SetSpawnPlayerPosition(float x, float y, float z) {
    StoreClamped(&m_vSpawnPlayerPos, x, y, z);
}

void CPlayerClassTable::SetSpawnCameraPosition(float x, float y, float z) {
    StoreClamped(&m_vSpawnCameraPos, x, y, z);
}

void CPlayerClassTable::SetSpawnCameraLookAt(float x, float y, float z) {
    StoreClamped(&m_vSpawnCameraLookAt, x, y, z);
}

#include "server/entities/vehicle_pool.h"

namespace {

constexpr int32_t kFirstModel = 130;
constexpr int32_t kLastModel = 236;

}  // namespace

uint8_t CVehicleChannelDraw::Next() {
    m_nSeed = m_nSeed * 214013u + 2531011u;
    uint32_t r = (m_nSeed >> 16) & 0x7FFF;
    uint8_t channel = static_cast<uint8_t>(r % 10);
    // Channel 9 is never handed out.
    return channel == 9 ? 10 : channel;
}

CVehiclePool::~CVehiclePool() {
    // Here, not in the base: the vehicles' destructors reach the streamer
    // and the tick through this object, which must still be whole.
    DeleteAll();
}

void CVehiclePool::SetPlayerHooks(const VehiclePlayerHooks* pHooks) {
    m_bHasPlayerHooks = pHooks != nullptr;
    m_PlayerHooks = pHooks != nullptr ? *pHooks : VehiclePlayerHooks();
}

bool CVehiclePool::IsModelAccepted(int32_t model) {
    if (model < kFirstModel || model > kLastModel) {
        return false;
    }
    return model != 165 && model != 180 && model != 181;
}

int32_t CVehiclePool::New(int32_t model, int32_t world, float x, float y, float z, float angle,
                          int32_t colour1, int32_t colour2) {
    if (!IsModelAccepted(model)) {
        return kNoId;
    }
    return CVehiclePoolBase::New(static_cast<uint8_t>(model), world, x, y, z, angle,
                                 static_cast<uint8_t>(colour1), static_cast<uint8_t>(colour2));
}

// Slots 166 to 186 and 189 to 211: health and armour, extra flags, position
// and movement, heading, alpha, what the last sync reported, the vehicle
// seat state and the option word.
#include "base/whole_numbers.h"
#include "server/plugin_table/player_slot_lookup.h"
#include "server/plugin_table/plugin_table.h"

namespace {

// Health and armour are bytes: a float keeps the low 8 bits of its whole
// part, with a defined value for NaN, infinities and huge values.
uint8_t ByteOfFloat(float value) {
    // Nothing is clamped: 99.9 becomes 99, while 300.0 becomes 300 and then 44, since 300 - 256 =
    // 44. A plain cast from float to uint8_t would be undefined for values out of range, so the
    // number goes through EncodeWholeNumber first.
    return static_cast<uint8_t>(EncodeWholeNumber(static_cast<double>(value)));
}

// Because of the wrap in ByteOfFloat, a health of 256.0 reaches the player as 0, so callers have
// to stay within 0 to 255.
int32_t ZORV_CDECL SetPlayerHealth(int32_t playerId, float health) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->SetHealth(ByteOfFloat(health), true); });
}
// The answer has no fraction, as health is a byte by the time the player gets it. A missing player
// answers 0.0, the same as one whose health is 0.
float ZORV_CDECL GetPlayerHealth(int32_t playerId) {
    return OnPlayer(playerId, 0.0f, [](CPlayer* p) { return static_cast<float>(p->GetHealth()); });
}
int32_t ZORV_CDECL SetPlayerArmour(int32_t playerId, float armour) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->SetArmour(ByteOfFloat(armour), true); });
}
float ZORV_CDECL GetPlayerArmour(int32_t playerId) {
    return OnPlayer(playerId, 0.0f, [](CPlayer* p) { return static_cast<float>(p->GetArmour()); });
}
int32_t ZORV_CDECL SetPlayerExtraFlags(int32_t playerId, int32_t flags) {
    // Only the low 8 bits survive the cast: 0x1FF arrives as 0xFF.
    return ActOnPlayer(playerId,
                       [&](CPlayer* p) { p->SetExtraFlags(static_cast<uint8_t>(flags)); });
}
int32_t ZORV_CDECL GetPlayerExtraFlags(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetExtraFlags(); });
}
int32_t ZORV_CDECL SetPlayerPosition(int32_t playerId, float x, float y, float z) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->SetPosition(x, y, z, true); });
}
// A missing player writes zeros, unlike the other getters with out-pointers.
int32_t ZORV_CDECL GetPlayerPosition(int32_t playerId, float* x, float* y, float* z) {
    // The zeros must be written before the lookup, because a player that is found then overwrites
    // them; the other way round they would wipe the real position. PutVector skips null pointers,
    // so a plugin may ask for a single coordinate.
    PutVector(CVector(), x, y, z);
    // GetPosition hands back a pointer, which is read at once, so the plugin gets copies of the
    // coordinates and never a pointer into the player.
    return ActOnPlayer(playerId, [&](CPlayer* p) { PutVector(*p->GetPosition(), x, y, z); });
}
int32_t ZORV_CDECL SetPlayerSpeed(int32_t playerId, float x, float y, float z) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->SetSpeed(x, y, z, true); });
}
int32_t ZORV_CDECL GetPlayerSpeed(int32_t playerId, float* x, float* y, float* z) {
    // Speed follows the same order as position, so here too a missing player leaves 0, 0, 0 in the
    // plugin's floats.
    PutVector(CVector(), x, y, z);
    return ActOnPlayer(playerId, [&](CPlayer* p) { PutVector(*p->GetSpeed(), x, y, z); });
}
int32_t ZORV_CDECL AddPlayerSpeed(int32_t playerId, float x, float y, float z) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->AddSpeed(x, y, z, true); });
}
int32_t ZORV_CDECL SetPlayerHeading(int32_t playerId, float angle) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->SetHeading(angle, true); });
}
float ZORV_CDECL GetPlayerHeading(int32_t playerId) {
    return OnPlayer(playerId, 0.0f, [](CPlayer* p) { return p->GetHeading(); });
}
int32_t ZORV_CDECL SetPlayerAlpha(int32_t playerId, int32_t alpha, int32_t fadeTimeMs) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->SetAlpha(alpha, fadeTimeMs); });
}
int32_t ZORV_CDECL GetPlayerAlpha(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetAlpha(); });
}
// The comparison turns the masked bit into 1 or 0. With status bits of 2 this slot answers 0 and
// its sister for bit 1 answers 1, not the raw 2.
int32_t ZORV_CDECL GetPlayerStatusBit0(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return (p->GetStatusBits() & 1) != 0; });
}
int32_t ZORV_CDECL GetPlayerStatusBit1(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return (p->GetStatusBits() & 2) != 0; });
}
// The missing value is -1 here, which keeps an action of 0 distinct from a missing player.
int32_t ZORV_CDECL GetPlayerAction(int32_t playerId) {
    return OnPlayer(playerId, -1, [](CPlayer* p) { return p->GetAction(); });
}
// As a bit pattern -1 has every bit set, so a caller must compare with -1 before testing single
// keys; otherwise a missing player seems to hold them all.
int32_t ZORV_CDECL GetPlayerKeys(int32_t playerId) {
    return OnPlayer(playerId, -1, [](CPlayer* p) { return p->GetKeys(); });
}
// Nothing is written up front, so for a missing player the plugin's floats keep their old contents
// and only the returned 0 tells. The same holds for the aim direction.
int32_t ZORV_CDECL GetPlayerAimPosition(int32_t playerId, float* x, float* y, float* z) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { PutVector(p->GetAimPoint(), x, y, z); });
}
int32_t ZORV_CDECL GetPlayerAimDirection(int32_t playerId, float* x, float* y, float* z) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { PutVector(p->GetAimDirection(), x, y, z); });
}
int32_t ZORV_CDECL GetPlayerInVehicleStatus(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetVehicleState(); });
}
int32_t ZORV_CDECL GetPlayerInVehicleSlot(int32_t playerId) {
    return OnPlayer(playerId, -1, [](CPlayer* p) -> int32_t {
        // This test has to come before the seat is read: a player outside any vehicle could
        // otherwise fall into the NO_PASSENGER_SEAT case and be reported in slot 0. The -1 is
        // shared with a missing player.
        if (p->GetVehicleState() == VEHICLE_ENTRY_NONE) {
            return -1;
        }
        // Passenger seats count from 0 but slots keep 0 for the seat that is no passenger's, hence
        // the shift: seat 0 answers 1 and seat 2 answers 3. The sum is done in int, so it cannot
        // wrap.
        uint8_t seat = p->GetPassengerSeat();
        return seat == NO_PASSENGER_SEAT ? 0 : seat + 1;
    });
}
int32_t ZORV_CDECL GetPlayerVehicleId(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetVehicleId(); });
}

// The option word: one pair per bit. The pair of bit 0x0100 speaks of the
// bit negated, as the server's default of it does.
template <uint16_t kMask, bool kNegated>
int32_t ZORV_CDECL SetOption(int32_t playerId, int32_t on) {
    // Any nonzero value counts as on, and comparing with kNegated flips it for a negated pair: for
    // bit 0x0100, on = 1 gives true != true, so the bit is cleared, and on = 0 sets it.
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->SetFlag(kMask, (on != 0) != kNegated); });
}
template <uint16_t kMask, bool kNegated>
int32_t ZORV_CDECL GetOption(int32_t playerId) {
    // The same flip undoes the setter's, so a plugin reads back the sense it wrote. The missing
    // value is not flipped: a missing player answers 0 for negated and plain bits alike.
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->TestFlag(kMask) != kNegated; });
}

}  // namespace

void FillPlayerStatePluginSlots(PluginFunctionTable* pTable) {
    pTable->SetPlayerHealth = SetPlayerHealth;
    pTable->GetPlayerHealth = GetPlayerHealth;
    pTable->SetPlayerArmour = SetPlayerArmour;
    pTable->GetPlayerArmour = GetPlayerArmour;
    pTable->SetPlayerExtraFlags = SetPlayerExtraFlags;
    pTable->GetPlayerExtraFlags = GetPlayerExtraFlags;
    pTable->SetPlayerPosition = SetPlayerPosition;
    pTable->GetPlayerPosition = GetPlayerPosition;
    pTable->SetPlayerSpeed = SetPlayerSpeed;
    pTable->GetPlayerSpeed = GetPlayerSpeed;
    pTable->AddPlayerSpeed = AddPlayerSpeed;
    pTable->SetPlayerHeading = SetPlayerHeading;
    pTable->GetPlayerHeading = GetPlayerHeading;
    pTable->SetPlayerAlpha = SetPlayerAlpha;
    pTable->GetPlayerAlpha = GetPlayerAlpha;
    pTable->GetPlayerStatusBit0 = GetPlayerStatusBit0;
    pTable->GetPlayerStatusBit1 = GetPlayerStatusBit1;
    pTable->GetPlayerAction = GetPlayerAction;
    pTable->GetPlayerKeys = GetPlayerKeys;
    pTable->GetPlayerAimPosition = GetPlayerAimPosition;
    pTable->GetPlayerAimDirection = GetPlayerAimDirection;
    pTable->GetPlayerInVehicleStatus = GetPlayerInVehicleStatus;
    pTable->GetPlayerInVehicleSlot = GetPlayerInVehicleSlot;
    pTable->GetPlayerVehicleId = GetPlayerVehicleId;
// The digits are pasted into both the field name and the hex mask, so 0040 yields
// SetPlayerFlag0040 and 0x0040. They must be written with their leading zeros, without 0x. Passing
// negated once keeps setter and getter in the same sense.
#define ZORV_OPTION_PAIR(bits, negated)                         \
    pTable->SetPlayerFlag##bits = SetOption<0x##bits, negated>; \
    pTable->GetPlayerFlag##bits = GetOption<0x##bits, negated>;
    ZORV_OPTION_PAIR(0001, false)
    ZORV_OPTION_PAIR(0002, false)
    ZORV_OPTION_PAIR(0004, false)
    ZORV_OPTION_PAIR(0008, false)
    ZORV_OPTION_PAIR(0010, false)
    ZORV_OPTION_PAIR(0020, false)
    ZORV_OPTION_PAIR(0040, false)
    ZORV_OPTION_PAIR(1000, false)
    ZORV_OPTION_PAIR(0100, true)
    // Both slots of bit 0x0080 speak of the bit itself, as its sisters do.
    ZORV_OPTION_PAIR(0080, false)
#undef ZORV_OPTION_PAIR
}

// The vehicle's server messages: one writer each, and the audiences they go
// to (one player, the viewers, the syncer, the occupants).
#include "server/entities/vehicle.h"

#include "server/entities/entity_viewers.h"
#include "server/entities/vehicle_pool.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"
#include "server/streaming/streamer.h"

namespace {

// Lies outside the four bits that the plugins' setters use (0x01 to 0x08), so it can share a byte
// with them.
constexpr uint8_t kWreckedFlag = 0x80;
constexpr uint32_t kDamageLockMs = 2000;
// Index 0 is the driver and 1 to 8 are passenger seats 0 to 7, the numbering GetOccupant takes.
constexpr int32_t kOccupantCount = 1 + kVehiclePassengerSeats;

}  // namespace

// ---------------------------------------------------------------------------
// Writers

void CVehicle::WriteCreate(COutgoingMessage* message) const {
    // The fields go out without names or tags, so their order and widths are the message's format:
    // a moved or resized one shifts all that follow.
    message->Write(m_nId);
    message->Write(m_nSpawnSequence);
    message->Write(m_nModel);
    WriteBlock(message->Stream(), m_vPosition);
    WriteBlock(message->Stream(), m_qRotation);
    message->Write(m_nColour1);
    message->Write(m_nColour2);
    message->Write(m_fHealth);
    message->Write(m_nDamage);
    // The wreck is kept apart from m_nFlags and merged in only for this message: flags 0x05 go out
    // as 0x85 for a wreck. The OR yields an int, and the cast brings the field back to one byte.
    message->Write(static_cast<uint8_t>(m_bWrecked != 0 ? m_nFlags | kWreckedFlag : m_nFlags));
    message->Write(m_nExtraFlags);
}

// The removal (239) and the end of the sync role (252) name only the vehicle.
void CVehicle::WriteIdOnly(COutgoingMessage* message) const {
    message->Write(m_nId);
}

void CVehicle::WritePosition(COutgoingMessage* message) const {
    message->Write(m_nId);
    WriteBlock(message->Stream(), m_vPosition);
}

void CVehicle::WriteRotation(COutgoingMessage* message) const {
    message->Write(m_nId);
    WriteBlock(message->Stream(), m_qRotation);
}

void CVehicle::WriteColours(COutgoingMessage* message) const {
    message->Write(m_nId);
    message->Write(m_nColour1);
    message->Write(m_nColour2);
}

void CVehicle::WriteHealth(COutgoingMessage* message) const {
    message->Write(m_nId);
    message->Write(m_fHealth);
}

void CVehicle::WriteDamage(COutgoingMessage* message) const {
    message->Write(m_nId);
    message->Write(m_nDamage);
}

void CVehicle::WriteFlags(COutgoingMessage* message) const {
    message->Write(m_nId);
    // Sent without the wrecked bit, unlike the flags byte of the creation message.
    message->Write(m_nFlags);
    message->Write(m_nExtraFlags);
}

void CVehicle::WriteChannel(COutgoingMessage* message) const {
    message->Write(m_nId);
    message->Write(m_nChannel);
    // Written to the stream as a bool, which RakNet packs into a single bit, not a whole byte.
    message->Stream()->Write(m_bChannelLocked != 0);
}

// ---------------------------------------------------------------------------
// Audiences

void CVehicle::SendTo(CPlayer* player, ServerMessage id, Writer write) const {
    // The network addresses players by slot, which only the streamer can supply, so without one
    // nothing is sent. A null player is accepted, which lets callers pass an empty seat or a
    // failed lookup straight in. The writer reads the members during this call, so a new value
    // must be stored before sending.
    CStreamer* streamer = GetStreamer();
    if (player == nullptr || streamer == nullptr) {
        return;
    }
    COutgoingMessage message(id);
    (this->*write)(&message);
    Network().SendToPlayer(static_cast<int>(streamer->GetPlayerId(player)), message);
}

void CVehicle::SendToPlayerId(uint8_t playerId, ServerMessage id, Writer write) const {
    SendTo(FindPlayer(playerId), id, write);
}

// The writer runs once, and every viewer gets that same message.
void CVehicle::SendToViewers(ServerMessage id, Writer write) const {
    COutgoingMessage message(id);
    (this->*write)(&message);
    SendMessageToViewers(message);
}

void CVehicle::SendMessageToViewers(const COutgoingMessage& message) const {
    Network().SendToViewers(message, &ForEachViewerOf<CVehicle>, this);
}

// Built by hand because a Writer can only read the vehicle's members, while this vector comes from
// the caller. The lookup comes first because m_nSyncer is 255 when nobody syncs, and below it is
// used directly as the slot.
void CVehicle::SendSpeedToSyncer(ServerMessage id, const CVector& value) const {
    if (FindPlayer(m_nSyncer) == nullptr) {
        return;
    }
    COutgoingMessage message(id);
    message.Write(m_nId);
    WriteBlock(message.Stream(), value);
    Network().SendToPlayer(m_nSyncer, message);
}

void CVehicle::SendChannelToOccupantsExcept(CPlayer* except) const {
    for (int32_t index = 0; index < kOccupantCount; index++) {
        CPlayer* occupant = GetOccupant(index);
        // With a null exception, empty seats are skipped here and every occupant is told;
        // otherwise empty seats pass this test and SendTo drops them.
        if (occupant != except) {
            SendTo(occupant, ServerMessage::VehicleChannel, &CVehicle::WriteChannel);
        }
    }
}

// ---------------------------------------------------------------------------
// Senders

// The vehicle's own rules follow its creation, so that the client applies
// them to the vehicle it has just built.
void CVehicle::SendStreamInTo(CPlayer* player) {
    CStreamer* streamer = GetStreamer();
    // Tested here as well as in SendTo, since the streamer is used again below for the rules'
    // recipient.
    if (player == nullptr || streamer == nullptr) {
        return;
    }
    SendTo(player, ServerMessage::VehicleCreate, &CVehicle::WriteCreate);
    Pool()->SendVehicleRulesTo(static_cast<int>(streamer->GetPlayerId(player)), this);
}

void CVehicle::SendStreamOutTo(CPlayer* player) {
    SendTo(player, ServerMessage::VehicleDestroy, &CVehicle::WriteIdOnly);
}

void CVehicle::SendPositionTo(CPlayer* player) {
    SendTo(player, ServerMessage::VehiclePosition, &CVehicle::WritePosition);
}

void CVehicle::SendRotationTo(CPlayer* player) {
    SendTo(player, ServerMessage::VehicleRotation, &CVehicle::WriteRotation);
}

void CVehicle::SendColoursTo(CPlayer* player) {
    SendTo(player, ServerMessage::VehicleColours, &CVehicle::WriteColours);
}

void CVehicle::SendHealthTo(CPlayer* player) {
    SendTo(player, ServerMessage::VehicleHealth, &CVehicle::WriteHealth);
}

void CVehicle::SendFlagsTo(CPlayer* player) {
    SendTo(player, ServerMessage::VehicleFlags, &CVehicle::WriteFlags);
}

void CVehicle::SendChannelTo(CPlayer* player) {
    SendTo(player, ServerMessage::VehicleChannel, &CVehicle::WriteChannel);
}

// A further change during the lock restarts the full 2000 ms. The sum may wrap: at tick 0xFFFFFF00
// the lock ends at 0x6D0, which HasDamageLockEnded allows for.
void CVehicle::SendDamageToSyncer() {
    // The lock moves also without a syncer: the next syncer's first records
    // must not undo the change either.
    m_nDamageLockTick = Now() + kDamageLockMs;
    SendToPlayerId(m_nSyncer, ServerMessage::VehicleDamage, &CVehicle::WriteDamage);
}

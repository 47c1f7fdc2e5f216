/*
 * Turns the client's reports about objects, checkpoints and spheres into plugin events, after
 * checking them against what the server itself knows. A handler reads the entity's id and looks it
 * up in the pool it was registered with. Object reports need the object streamed in; checkpoint
 * and sphere reports share one template path that compares the claim with the player's stored
 * position. Nothing here stores game state: the outcome is an event or silence.
 */
#include "server/players/entity_handlers.h"

#include <cstdint>

#include "server/entities/checkpoint.h"
#include "server/entities/object.h"
#include "server/entities/sphere.h"
#include "server/net/network.h"
#include "server/players/player.h"
#include "server/players/sender_operations.h"
#include "server/plugins/plugin_manager.h"
#include "transport/bit_stream.h"

namespace {

// Each report raises its event only while the object is streamed in for
// the player.
void HandleObjectShot(CObjectPool& objects, CPlayer& sender, RakNet::BitStream& payload) {
    uint16_t objectId = 0;
    uint8_t weapon = 0;
    payload.Read(objectId);
    payload.Read(weapon);
    WithSenderAnd(sender, objects.Get(objectId), [weapon](CPlayer* player, CObject* object) {
        if (object->IsReportable(player->GetId()) && player->GetPlugins() != nullptr) {
            player->GetPlugins()->OnObjectShot(EventOf(object), EventOf(player),
                                               static_cast<int32_t>(weapon));
        }
    });
}

void HandleObjectTouch(CObjectPool& objects, CPlayer& sender, RakNet::BitStream& payload) {
    uint16_t objectId = 0;
    payload.Read(objectId);
    WithSenderAnd(sender, objects.Get(objectId), [](CPlayer* player, CObject* object) {
        if (object->IsReportable(player->GetId()) && player->GetPlugins() != nullptr) {
            player->GetPlugins()->OnObjectTouched(EventOf(object), EventOf(player));
        }
    });
}

// This overload and the sphere's let ReportPlaceEvent call one name for both kinds of place; the
// pointer's type picks the pair of events, and entered picks one of the two.
void RaisePlaceEvent(CCheckpoint* checkpoint, CPlayer* player, bool entered) {
    CPluginManager* plugins = player->GetPlugins();
    if (plugins == nullptr) {
        return;
    }
    if (entered) {
        plugins->OnCheckpointEntered(EventOf(checkpoint), EventOf(player));
    } else {
        plugins->OnCheckpointExited(EventOf(checkpoint), EventOf(player));
    }
}

void RaisePlaceEvent(CSphere* sphere, CPlayer* player, bool entered) {
    CPluginManager* plugins = player->GetPlugins();
    if (plugins == nullptr) {
        return;
    }
    if (entered) {
        plugins->OnSphereEntered(EventOf(sphere), EventOf(player));
    } else {
        plugins->OnSphereExited(EventOf(sphere), EventOf(player));
    }
}

// A report that the player entered (or left) the place raises the event
// when the player can see the place (its world, and its owner when it has
// one) and the distance agrees.
template <class TPlace>
void ReportPlaceEvent(TPlace* place, CPlayer* player, bool entered) {
    // The stored position must bear the claim out: entering while Contains answers false, or
    // leaving while it still answers true, is dropped. Earlier reports are not remembered, so a
    // second enter from inside raises the event again.
    if (place->IsMarkedForDeletion() || !player->CanSeeWorld(place->GetWorld()) ||
        !place->IsOpenTo(player->GetId()) || place->Contains(player->GetPosition()) != entered) {
        return;
    }
    // A plugin may delete the player in the event, by a kick for example. While held it is only
    // marked, so it stays valid until Release, after which it must not be touched here.
    player->Lock();
    RaisePlaceEvent(place, player, entered);
    player->Release();
}

// 186 and 187: u16 id, then one bit, set for entering.
template <class TPool>
void HandlePlaceEvent(TPool& places, CPlayer& sender, RakNet::BitStream& payload) {
    uint16_t placeId = 0;
    payload.Read(placeId);
    // The bit follows the 16 bits of the id without padding, so the id has to be read first.
    bool entered = payload.ReadBit();
    if (auto* place = places.Get(placeId)) {
        ReportPlaceEvent(place, &sender, entered);
    }
}

}  // namespace

void RegisterEntityHandlers(CNetwork& network, CObjectPool& objects, CCheckpointPool& checkpoints,
                            CSpherePool& spheres) {
    network.RegisterHandler(ClientMessage::ObjectShot, objects, HandleObjectShot);
    network.RegisterHandler(ClientMessage::ObjectTouch, objects, HandleObjectTouch);
    // The pool type given here selects the template instance, and through the pool's entities the
    // events it raises.
    network.RegisterHandler(ClientMessage::CheckpointEvent, checkpoints,
                            HandlePlaceEvent<CCheckpointPool>);
    network.RegisterHandler(ClientMessage::SphereEvent, spheres, HandlePlaceEvent<CSpherePool>);
}

// Sending the messages of a world entity: to one player, or to every player
// that has the entity streamed in, the message built once.
#pragma once

#include <cstdint>

class CPlayer;
namespace RakNet {
class BitStream;
}

void SendEntityMessage(CPlayer* player, RakNet::BitStream* bs, int id);

// The viewer iterations hand each viewer to this with a ViewerMessage as
// context; it sends and answers true.
struct ViewerMessage {
    RakNet::BitStream* pStream;
    int nId;
};
template <class TEntity>
bool SendViewerMessage(CPlayer* viewer, TEntity* /*entity*/, void* context) {
    ViewerMessage* pMessage = static_cast<ViewerMessage*>(context);
    SendEntityMessage(viewer, pMessage->pStream, pMessage->nId);
    return true;
}

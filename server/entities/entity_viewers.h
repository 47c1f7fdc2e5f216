// The viewers of a placed entity as the network's viewers send walks them:
// the viewer iteration of its kind in the streamer, handing on each viewer's
// player index.
#pragma once

#include "server/net/network.h"
#include "server/streaming/streamer.h"

template <class TEntity>
void ForEachViewerOf(const void* entity, ViewerVisitor pfnVisit, void* pContext) {
    TEntity* pEntity = const_cast<TEntity*>(static_cast<const TEntity*>(entity));
    CStreamer* pStreamer = pEntity->GetStreamer();
    if (pStreamer == nullptr) {
        return;
    }
    struct Visit {
        CStreamer* pStreamer;
        ViewerVisitor pfnVisit;
        void* pContext;
    } visit = {pStreamer, pfnVisit, pContext};
    pStreamer->Kind<TEntity>().ForEachViewer(
        pEntity,
        [](CPlayer* viewer, TEntity*, void* context) {
            Visit* v = static_cast<Visit*>(context);
            v->pfnVisit(static_cast<int>(v->pStreamer->GetPlayerId(viewer)), v->pContext);
            return true;
        },
        &visit);
}

// What the message handlers do with the player who sent the message: hold
// it across the operation, so that a plugin event inside cannot destroy it
// under the handler, and take from its relay budget first where the
// outcome goes to other players as it comes.
#pragma once

#include "server/players/player.h"
#include "server/players/relay_budget.h"

// Runs operation(&player) with the player held.
template <class F>
void WithLocked(CPlayer& player, F&& operation) {
    player.Lock();
    operation(&player);
    player.Release();
}

// The same for a message whose outcome other players are sent as it comes:
// past the sender's budget for its kind it is dropped whole, as if it had
// not come.
template <class F>
void WithBudget(CPlayer& player, RelayKind kind, F&& operation) {
    if (player.TakeRelayBudget(kind)) {
        WithLocked(player, operation);
    }
}

// Runs report(&player, entity) with both held, since the report's events may
// delete either; the player is let go first. Nothing without an entity.
template <class TEntity, class F>
void WithSenderAnd(CPlayer& sender, TEntity* entity, F&& report) {
    if (entity == nullptr) {
        return;
    }
    sender.Lock();
    entity->Lock();
    report(&sender, entity);
    sender.Release();
    entity->Release();
}

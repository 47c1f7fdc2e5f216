// The viewers of a player as the network's viewers send walks them: every
// player that has it streamed in, by player index.
#pragma once

#include "server/net/network.h"

void ForEachViewerOfPlayer(const void* player, ViewerVisitor pfnVisit, void* pContext);

// What a bot needs to play: spawning through class selection, on-foot
// reports that acknowledge the server's sequenced setters, and the server's
// sequence numbers read from what it received.
#pragma once

#include <cstdint>
#include <vector>

#include "server/players/sync_records.h"
#include "tests/bot/bot.h"

// An on-foot record of a player standing at the position: full health, no
// armour, fists.
OnFootSyncRecord StandingRecord(CVector position);
// The payload of 147: the acknowledged sequence number and the record.
Bytes OnFootSyncPayload(uint32_t acknowledged, const OnFootSyncRecord& record);
// The payload of 148: the same, then the aim record.
Bytes AimSyncPayload(uint32_t acknowledged, const OnFootSyncRecord& record,
                     const AimSyncRecord& aim);

// The highest sequence number the server's health, armour and weapon
// messages (179, 180, 189, 191, 192) carry, and at least current.
uint32_t HighestSequence(const std::vector<BotMessage>& messages, uint32_t current);

// Class request and spawn request; once the spawn is granted (181), spawn
// done. False when no grant came within the time.
bool SpawnBot(Bot* bot, int timeoutMs);

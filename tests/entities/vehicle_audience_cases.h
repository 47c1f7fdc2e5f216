// The vehicle setters as one table of cases: a slot call (or two, where the
// second must or must not send again), the message it sends, its payload,
// who receives it and the vehicle-update event it raises. The players are a
// viewer (id 0), the syncer who also views the vehicle (id 1) and a player
// far away who does not stream it (id 2); the vehicle has id 1. The
// stand-in players' test and the spawned bots' test both run it.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/plugins/zorv_plugin_api.h"

struct AudienceCase {
    const char* name;
    std::function<void(PluginFunctionTable*)> call;
    int messageId;                 // -1: nothing is sent at all
    std::vector<uint8_t> payload;  // of each message
    std::set<int> players;         // the receivers, each once per message
    int messagesPerPlayer;
    int updateType;  // the plugins' vehicle-update type raised, -1 none
};

std::vector<AudienceCase> AudienceCases();

// The receivers of the case's messages, each as often as it gets one.
std::multiset<int> ExpectedReceivers(const AudienceCase& c);

// Checks the vehicle-update events that the case raised (the hook plugin's
// record of them).
void ExpectVehicleUpdate(const AudienceCase& c);

// The case's name, for the parameterised tests.
std::string NameOfCase(const ::testing::TestParamInfo<AudienceCase>& info);

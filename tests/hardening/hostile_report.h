// What the hostile plugin (tests/plugins/hostile_plugin.cpp) wrote in
// "hostile.txt" of the server's working folder.
#pragma once

#include <set>
#include <string>
#include <vector>

struct HostileReport {
    // The entries the plugin struck in at least once.
    std::set<int> acted;
    // Every other line: an answer that is not the missing value, or
    // something deleted that is still there.
    std::vector<std::string> faults;
    // Slot calls compared, written at shutdown; -1 before it.
    long checked = -1;
    // The calls of every entry, for a failure's message.
    std::string calls;
};

HostileReport ReadHostileReport();

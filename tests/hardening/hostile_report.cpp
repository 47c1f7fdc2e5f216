/*
 * Sorts the lines of hostile.txt by first word, afresh on each call, so a test can poll it;
 * without the file, checked stays -1.
 */
#include "tests/hardening/hostile_report.h"

#include <fstream>
#include <sstream>

HostileReport ReadHostileReport() {
    HostileReport report;
    std::ifstream in("hostile.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "acted") {
            int entry = 0;
            words >> entry;
            report.acted.insert(entry);
        } else if (word == "checked") {
            words >> report.checked;
        } else if (word == "calls") {
            report.calls += line + "; ";
        } else {
            // The whole line is kept; an empty one counts too.
            report.faults.push_back(line);
        }
    }
    return report;
}

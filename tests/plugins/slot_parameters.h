// The parameter names of a slot's parameter list as the table's X-macro
// spells it, for the test plugins and tests that call every slot by name.
#pragma once

#include <string>
#include <vector>

// The names of a list such as "(int32_t playerId, float* x)", in order.
inline std::vector<std::string> ParameterNames(const char* params) {
    std::vector<std::string> names;
    std::string current;
    for (const char* p = params; *p != '\0'; p++) {
        if (*p == ',' || *p == ')') {
            names.push_back(current);
            current.clear();
        } else if (*p == ' ' || *p == '*' || *p == '(') {
            current.clear();
        } else {
            current += *p;
        }
    }
    return names;
}

// Counting in the text a test reads back, such as a server's log: how often
// a part occurs, and how many lines there are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

// How often part occurs in text; occurrences may overlap.
inline size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        count++;
    }
    return count;
}

// The lines of text: how many line ends it holds.
inline size_t CountLines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

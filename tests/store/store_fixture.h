// Temporary folder trees for the store's tests, removed afterwards, and a
// collector for the store's log lines.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class CTempTree {
public:
    CTempTree() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The name joins suite, test and process id, so the same test run by two processes gets
        // two folders. A second tree made in the same test has the same root, and its constructor
        // empties the first one's. The test info is null outside a running test, so a tree has to
        // be built inside one.
        std::string leaf = std::string("zorv_store_") + info->test_suite_name() + "_" +
                           info->name() + "_" + std::to_string(getpid());
        m_Root = std::filesystem::temp_directory_path() / leaf;
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
    }
    ~CTempTree() {
        // The overload taking an error code reports failure instead of throwing, which matters
        // because an exception leaving a destructor ends the process.
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }

    std::string Path(const std::string& relative = "") const {
        return relative.empty() ? m_Root.string() : (m_Root / relative).string();
    }

    void File(const std::string& relative, const std::string& content) const {
        std::filesystem::path path = m_Root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << content;
    }

    void Folder(const std::string& relative) const {
        std::filesystem::create_directories(m_Root / relative);
    }

private:
    std::filesystem::path m_Root;
};

// Log lines the store hands to its log function.
inline std::vector<std::string>& StoreLogLines() {
    // One list serves the whole test process, so lines from an earlier test remain until someone
    // clears it.
    static std::vector<std::string> lines;
    return lines;
}

inline void CollectStoreLog(const char* line) {
    StoreLogLines().push_back(line);
}

inline bool StoreLogHas(const std::string& text) {
    for (const std::string& line : StoreLogLines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Reads exactly 20 bytes, high half first: 0xAF becomes "af", giving 40 lowercase characters.
inline std::string HexDigest(const unsigned char* digest) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 20; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

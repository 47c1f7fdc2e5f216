// Hashing a large file keeps the scan's memory constant: the file is read
// in fixed pieces, never into one buffer of its size.
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "shared/server_file_list.h"
#include "tests/store/store_fixture.h"

namespace {

long PeakResidentKilobytes() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string ToolDigest(const std::string& path) {
    std::string command = "sha1sum '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "";
    }
    char buffer[128] = {};
    size_t got = fread(buffer, 1, sizeof(buffer) - 1, pipe);
    pclose(pipe);
    return std::string(buffer, got).substr(0, 40);
}

// Reading each file whole into one allocation made start-up memory grow
// with the largest file in the store.
TEST(StoreLargeFile, ThreeHundredMegabytesHashInConstantMemory) {
    StoreLogLines().clear();
    CTempTree tree;
    tree.Folder("store");
    const size_t kSize = 300u * 1000u * 1000u;
    {
        // A pattern rather than zeros, so that a digest of the wrong bytes
        // cannot pass by chance; written in pieces to keep the test lean.
        std::ofstream out(tree.Path("store/big.bin"), std::ios::binary);
        std::vector<char> piece(1 << 20);
        for (size_t i = 0; i < piece.size(); ++i) {
            piece[i] = static_cast<char>((i * 131) ^ (i >> 9));
        }
        size_t written = 0;
        while (written < kSize) {
            size_t n = std::min(piece.size(), kSize - written);
            piece[0] = static_cast<char>(written >> 20);
            out.write(piece.data(), static_cast<std::streamsize>(n));
            written += n;
        }
    }
    std::string expected = ToolDigest(tree.Path("store/big.bin"));
    ASSERT_EQ(expected.size(), 40u);

    long before = PeakResidentKilobytes();
    CServerFileList store(tree.Path("store").c_str(), CollectStoreLog);
    long after = PeakResidentKilobytes();

    ASSERT_EQ(store.GetSlots().size(), 1u);
    const CNetFileSlot* slot = *store.GetSlots().begin();
    EXPECT_EQ(HexDigest(slot->GetHash()), expected);
    EXPECT_EQ(slot->GetSize(), kSize);
    // Far below the file's 300 MB; a whole-file buffer would show here.
    EXPECT_LT(after - before, 32 * 1024);
    EXPECT_TRUE(StoreLogLines().empty());
}

}  // namespace

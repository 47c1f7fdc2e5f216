/*
 * Builds small stores in a temporary tree and checks how scanning turns files into slots. A slot
 * stands for one content, keyed by its SHA-1 digest, and carries the names of the files that hold
 * it. CServerFileList scans and indexes while it is constructed, whereas tests on CNetFileList
 * call Scan and then BuildNameIndex themselves. Files that cannot be served are left out with a
 * log line, which the tests read back through StoreLogHas.
 */
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "shared/dir_iterator.h"
#include "shared/net_file_list.h"
#include "shared/server_file_list.h"
#include "tests/store/store_fixture.h"

namespace {

// SHA-1 digests in the lower-case hex that HexDigest returns. The KnownDigests test checks both
// against ComputeSHA1.
const char kEmptyDigest[] = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
const char kAbcDigest[] = "a9993e364706816aba3e25717850c26c9cd0d89d";

// Keeps the order of the instances in the slot, which is the order in which the names were added.
std::vector<std::string> NamesOf(const CNetFileSlot* slot) {
    std::vector<std::string> names;
    for (const CNetFileSlotInstance* instance : slot->m_Instances) {
        names.push_back(instance->GetName());
    }
    return names;
}

// Names come out by slot in digest order, not alphabetically, so tests with several contents can't
// assume the order of their file names.
std::vector<std::string> Listing(const CServerFileList& store) {
    std::vector<FileListEntry> entries;
    store.ListFiles(entries);
    std::vector<std::string> names;
    for (const FileListEntry& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

// The order in which the system hands out the entries of one folder, so that
// "scan order" can be checked whatever the file system.
std::vector<std::string> FolderOrder(const std::string& folder) {
    std::vector<std::string> order;
    CDirIterator entries(folder.c_str());
    while (entries.Next()) {
        order.push_back(entries.GetName());
    }
    return order;
}

// Records the names that BuildNameIndex drops. Indexing has to be started by the test after
// construction: a virtual call made from the base constructor would not reach this override.
class CRecordingFileList : public CNetFileList {
public:
    explicit CRecordingFileList(const char* basePath) : CNetFileList(basePath, CollectStoreLog) {}
    std::vector<std::string> m_Duplicates;

protected:
    void OnDuplicateName(const char* name) override { m_Duplicates.push_back(name); }
};

class StoreTest : public ::testing::Test {
protected:
    // The collected log lines outlive a test, so they are cleared here; otherwise checks for an
    // empty log would see lines from an earlier one.
    void SetUp() override { StoreLogLines().clear(); }
    // Files f0, f1, ... directly under "store", each of its own content.
    void AddDistinctFiles(int count) {
        // Different contents mean different digests, so count files give count slots with one name
        // each.
        for (int i = 0; i < count; ++i) {
            m_Tree.File("store/f" + std::to_string(i), "content " + std::to_string(i));
        }
    }
    CTempTree m_Tree;
};

TEST_F(StoreTest, MissingOrEmptyFolderGivesNoSlotsAndNoNames) {
    CServerFileList missing(m_Tree.Path("absent").c_str(), CollectStoreLog);
    EXPECT_TRUE(missing.GetSlots().empty());
    EXPECT_TRUE(Listing(missing).empty());

    m_Tree.Folder("empty");
    CServerFileList empty(m_Tree.Path("empty").c_str(), CollectStoreLog);
    EXPECT_TRUE(empty.GetSlots().empty());
    std::vector<const char*> all;
    // An empty prefix matches every key, so this asks for the whole index.
    empty.ListFilesWithPrefix(all, "");
    EXPECT_TRUE(all.empty());
    EXPECT_TRUE(StoreLogLines().empty());
}

TEST_F(StoreTest, IdenticalContentsAreOneSlotWithNamesInScanOrder) {
    m_Tree.File("store/top.txt", "abc");
    m_Tree.File("store/sub/deep.txt", "abc");
    CServerFileList store(m_Tree.Path("store").c_str(), CollectStoreLog);

    ASSERT_EQ(store.GetSlots().size(), 1u);
    const CNetFileSlot* slot = *store.GetSlots().begin();
    EXPECT_EQ(HexDigest(slot->GetHash()), kAbcDigest);
    EXPECT_EQ(slot->GetSize(), 3u);
    // A server list doesn't keep file contents in memory; the slot has just digest, size and
    // names.
    EXPECT_EQ(slot->GetData(), nullptr);

    // The folder "sub" is walked when its entry comes up, so deep.txt precedes top.txt exactly
    // when the system lists "sub" first.
    std::vector<std::string> order = FolderOrder(m_Tree.Path("store"));
    bool topFirst = order.front() == "top.txt";
    std::vector<std::string> expected = topFirst
                                            ? std::vector<std::string>{"top.txt", "sub/deep.txt"}
                                            : std::vector<std::string>{"sub/deep.txt", "top.txt"};
    EXPECT_EQ(NamesOf(slot), expected);
}

TEST_F(StoreTest, EmptyFileIsAContentOfItsOwn) {
    m_Tree.File("store/empty.dat", "");
    m_Tree.File("store/other.dat", "abc");
    CServerFileList store(m_Tree.Path("store").c_str(), CollectStoreLog);

    ASSERT_EQ(store.GetSlots().size(), 2u);
    bool found = false;
    for (const CNetFileSlot* slot : store.GetSlots()) {
        if (HexDigest(slot->GetHash()) == kEmptyDigest) {
            found = true;
            EXPECT_EQ(slot->GetSize(), 0u);
            EXPECT_EQ(NamesOf(slot), std::vector<std::string>{"empty.dat"});
        }
    }
    EXPECT_TRUE(found);
}

// The two b.txt files differ in their relative paths, so both names stay on the "abc" slot. A
// lookup by digest can give back one name, and it must be the one listed first for that slot.
TEST_F(StoreTest, SlotsComeInDigestOrderAndFindFileNamesTheFirstName) {
    m_Tree.File("store/b.txt", "abc");
    m_Tree.File("store/A/b.txt", "abc");
    m_Tree.File("store/e.txt", "");
    CServerFileList store(m_Tree.Path("store").c_str(), CollectStoreLog);

    // "abc" (a999...) sorts before the empty content (da39...).
    std::vector<FileListEntry> entries;
    store.ListFiles(entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(HexDigest(entries[0].digest), kAbcDigest);
    EXPECT_EQ(HexDigest(entries[1].digest), kAbcDigest);
    EXPECT_EQ(HexDigest(entries[2].digest), kEmptyDigest);
    EXPECT_STREQ(entries[2].name, "e.txt");

    char path[260];
    const char* name = nullptr;
    // Starts at a value no file here has, so a size that was never written would be noticed.
    uint32_t size = 99;
    ASSERT_TRUE(store.FindFile(entries[0].digest, path, sizeof(path), &name, &size));
    EXPECT_EQ(std::string(path), m_Tree.Path("store") + "/" + entries[0].name);
    EXPECT_STREQ(name, entries[0].name);
    EXPECT_EQ(size, 3u);
}

TEST_F(StoreTest, FindFileGivesThePathUnderDotStore) {
    m_Tree.File("store/Maps/Town.map", "abc");
    std::filesystem::path previous = std::filesystem::current_path();
    // The relative base path is resolved against the working directory during the scan in the
    // constructor. The old directory is restored before the first assertion, so a failure can't
    // leave later tests in the wrong place.
    std::filesystem::current_path(m_Tree.Path());
    CServerFileList store("./store/", CollectStoreLog);
    std::filesystem::current_path(previous);

    EXPECT_STREQ(store.GetBasePath(), "./store");
    ASSERT_EQ(store.GetSlots().size(), 1u);
    char path[260];
    const char* name = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(
        store.FindFile((*store.GetSlots().begin())->GetHash(), path, sizeof(path), &name, &size));
    // The path is the base without its trailing slash, then a slash and the name in its original
    // case; lower-casing applies to the index keys.
    EXPECT_STREQ(path, "./store/Maps/Town.map");
    EXPECT_STREQ(name, "Maps/Town.map");
}

TEST_F(StoreTest, FindFileOfAnUnknownDigestChangesNothing) {
    m_Tree.File("store/a.txt", "abc");
    CServerFileList store(m_Tree.Path("store").c_str(), CollectStoreLog);
    // Every output starts with a recognisable value, so any write on the failing path would show.
    unsigned char digest[20] = {};
    char path[8] = "keep";
    const char* name = "same";
    uint32_t size = 7;
    EXPECT_FALSE(store.FindFile(digest, path, sizeof(path), &name, &size));
    EXPECT_STREQ(path, "keep");
    EXPECT_STREQ(name, "same");
    EXPECT_EQ(size, 7u);
}

TEST_F(StoreTest, NamesEqualWhenLowerCasedKeepTheSmallestDigest) {
    // "abc" hashes to a999..., "xyz" to 66b2...: the "xyz" slot wins.
    m_Tree.File("store/Readme.TXT", "abc");
    m_Tree.File("store/readme.txt", "xyz");
    m_Tree.File("store/keep.txt", "abc");
    CRecordingFileList store(m_Tree.Path("store").c_str());
    store.Scan();
    ASSERT_EQ(store.GetSlots().size(), 2u);
    // Slots are indexed in digest order, so 66b2... claims the key "readme.txt" first, and
    // "Readme.TXT" of a999... is then reported and removed. The "abc" slot survives because it
    // still has keep.txt.
    store.BuildNameIndex(true);

    EXPECT_EQ(store.m_Duplicates, std::vector<std::string>{"Readme.TXT"});
    ASSERT_EQ(store.GetSlots().size(), 2u);
    std::vector<const char*> keys;
    store.ListFilesWithPrefix(keys, "");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_STREQ(keys[0], "keep.txt");
    EXPECT_STREQ(keys[1], "readme.txt");
}

// Here "Readme.TXT" is the sole name of the "abc" slot. Once it is dropped as a duplicate, the
// slot can't be reached by name and is removed too.
TEST_F(StoreTest, SlotLeftWithoutNamesDisappears) {
    m_Tree.File("store/Readme.TXT", "abc");
    m_Tree.File("store/readme.txt", "xyz");
    CRecordingFileList store(m_Tree.Path("store").c_str());
    store.Scan();
    store.BuildNameIndex(true);
    ASSERT_EQ(store.GetSlots().size(), 1u);
    EXPECT_EQ(NamesOf(*store.GetSlots().begin()), std::vector<std::string>{"readme.txt"});
}

// Digest order can't decide between two names of one slot, so the scan order does: order[0] stays
// and order[1] is reported.
TEST_F(StoreTest, SameContentUnderCaseVariantsKeepsTheNameScannedFirst) {
    m_Tree.File("store/Data.bin", "abc");
    m_Tree.File("store/DATA.bin", "abc");
    std::vector<std::string> order = FolderOrder(m_Tree.Path("store"));
    CRecordingFileList store(m_Tree.Path("store").c_str());
    store.Scan();
    store.BuildNameIndex(true);
    ASSERT_EQ(store.GetSlots().size(), 1u);
    EXPECT_EQ(NamesOf(*store.GetSlots().begin()), std::vector<std::string>{order[0]});
    EXPECT_EQ(store.m_Duplicates, std::vector<std::string>{order[1]});
}

TEST_F(StoreTest, WithoutDuplicateRemovalTheFirstMappingWinsAndNamesStay) {
    m_Tree.File("store/Readme.TXT", "abc");
    m_Tree.File("store/readme.txt", "xyz");
    CRecordingFileList store(m_Tree.Path("store").c_str());
    store.Scan();
    // With false, both names remain on their slots, but they fold to the same key, so the index
    // holds one entry for a name count of 2.
    store.BuildNameIndex(false);
    EXPECT_TRUE(store.m_Duplicates.empty());
    EXPECT_EQ(store.GetNameCount(), 2u);
    std::vector<const char*> keys;
    store.ListFilesWithPrefix(keys, "");
    EXPECT_EQ(keys.size(), 1u);
}

TEST_F(StoreTest, PrefixListingFindsTheFolderInAnyCaseOnly) {
    m_Tree.File("store/WeaPons/W120_S5_L22_a.7z", "1");
    m_Tree.File("store/weapons/readme.txt", "2");
    m_Tree.File("store/weaponsX", "3");
    m_Tree.File("store/weapons.txt", "4");
    m_Tree.File("store/zzz.txt", "5");
    CServerFileList store(m_Tree.Path("store").c_str(), CollectStoreLog);

    std::vector<const char*> names;
    // The slash belongs to the prefix, which keeps "weaponsx" and "weapons.txt" out. The two
    // folder spellings fold to the same key prefix and are listed together, in key order.
    store.ListFilesWithPrefix(names, "weapons/");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0], "weapons/readme.txt");
    EXPECT_STREQ(names[1], "weapons/w120_s5_l22_a.7z");

    std::vector<const char*> all;
    store.ListFilesWithPrefix(all, "");
    std::vector<std::string> keys(all.begin(), all.end());
    // Keys sort by byte value: '.' comes before '/', and '/' before 'x', which puts weapons.txt
    // ahead of the folder and weaponsx after it.
    EXPECT_EQ(keys, (std::vector<std::string>{"weapons.txt", "weapons/readme.txt",
                                              "weapons/w120_s5_l22_a.7z", "weaponsx", "zzz.txt"}));
}

// Slashes and backslashes both count as separators and are stripped in any mixture. A path made of
// nothing else becomes empty.
TEST_F(StoreTest, BasePathLosesTrailingSeparators) {
    CNetFileList withSlashes("some/dir//\\/");
    EXPECT_STREQ(withSlashes.GetBasePath(), "some/dir");
    CNetFileList onlySeparators("/\\/");
    EXPECT_STREQ(onlySeparators.GetBasePath(), "");
}

TEST_F(StoreTest, ScanRunsOnce) {
    m_Tree.File("store/a.txt", "abc");
    CNetFileList store(m_Tree.Path("store").c_str());
    store.Scan();
    m_Tree.File("store/b.txt", "xyz");
    // A second call must not pick up b.txt, so the name count stays at 1.
    store.Scan();
    EXPECT_EQ(store.GetNameCount(), 1u);
}

TEST_F(StoreTest, KeptDataHoldsTheBytesAndDuplicatesAreFreed) {
    m_Tree.File("store/one.txt", "abc");
    m_Tree.File("store/two.txt", "abc");
    m_Tree.File("store/none.txt", "");
    CNetFileList store(m_Tree.Path("store").c_str());
    // This has to be set before the scan, since that is when the files are read.
    store.SetKeepData(true);
    store.Scan();
    ASSERT_EQ(store.GetSlots().size(), 2u);
    for (const CNetFileSlot* slot : store.GetSlots()) {
        if (slot->GetSize() == 0) {
            // An empty file keeps a null pointer even when data is kept, so readers must go by the
            // size.
            EXPECT_EQ(slot->GetData(), nullptr);
        } else {
            ASSERT_NE(slot->GetData(), nullptr);
            EXPECT_EQ(memcmp(slot->GetData(), "abc", 3), 0);
        }
    }
}

// Names longer than 127 characters used to be stored cut to 127, so two
// long names with the same beginning became one name serving one content.
TEST_F(StoreTest, LongNamesAreLeftOutNotCut) {
    // 123 letters and the 4 characters of ".txt" make the longest name that is accepted.
    std::string keep = std::string(123, 'k') + ".txt";  // 127 characters
    // With one more character these two names reach 128, and they differ in that last character
    // alone.
    std::string base(127, 'n');
    m_Tree.File("store/" + keep, "kept");
    m_Tree.File("store/" + base + "1", "first");
    m_Tree.File("store/" + base + "2", "second");
    // The limit applies to the relative path, not to a single component: 126 characters and a
    // slash already make 127, leaving no room for any file name. The folder is therefore reported
    // as a whole.
    std::string deepFolder = std::string(126, 'f');
    m_Tree.File("store/" + deepFolder + "/x", "deep");
    CServerFileList store(m_Tree.Path("store").c_str(), CollectStoreLog);

    EXPECT_EQ(Listing(store), std::vector<std::string>{keep});
    EXPECT_TRUE(StoreLogHas("'" + base + "1': the name is longer than 127 characters"));
    EXPECT_TRUE(StoreLogHas("'" + base + "2': the name is longer than 127 characters"));
    EXPECT_TRUE(StoreLogHas("folder '" + deepFolder + "'"));
}

// The walk used to follow every directory entry: a link back to a parent
// recursed without end, and a link out of the tree served files from
// outside the store.
TEST_F(StoreTest, SymbolicLinkLoopEndsAndLinksAreNotServed) {
    m_Tree.File("outside/secret.txt", "secret");
    m_Tree.File("store/sub/real.txt", "abc");
    // The target ".." is resolved from store/sub, so the link leads back to the store itself. The
    // other two lead outside it, one to a folder and one to a file.
    std::filesystem::create_directory_symlink("..", m_Tree.Path("store/sub/loop"));
    std::filesystem::create_directory_symlink(m_Tree.Path("outside"), m_Tree.Path("store/out"));
    std::filesystem::create_symlink(m_Tree.Path("outside/secret.txt"),
                                    m_Tree.Path("store/secret.txt"));
    CServerFileList store(m_Tree.Path("store").c_str(), CollectStoreLog);

    EXPECT_EQ(Listing(store), std::vector<std::string>{"sub/real.txt"});
    EXPECT_TRUE(StoreLogHas("'sub/loop': symbolic links are not followed"));
    EXPECT_TRUE(StoreLogHas("'out': symbolic links are not followed"));
    EXPECT_TRUE(StoreLogHas("'secret.txt': symbolic links are not followed"));
}

// A file of 4 GiB or more does not fit the 32-bit size and used to be
// hashed by a prefix of its bytes.
TEST_F(StoreTest, FileOfFourGibibytesIsLeftOut) {
    m_Tree.File("store/small.txt", "abc");
    m_Tree.File("store/huge.bin", "");
    // Growing an empty file sets its length without writing 4 GiB of data. The size is 2^32, one
    // more than a 32-bit value can hold, and would wrap to 0. The ull suffix keeps the
    // multiplication out of int, where it would overflow.
    std::filesystem::resize_file(m_Tree.Path("store/huge.bin"), 4ull * 1024 * 1024 * 1024);
    CServerFileList store(m_Tree.Path("store").c_str(), CollectStoreLog);
    EXPECT_EQ(Listing(store), std::vector<std::string>{"small.txt"});
    EXPECT_TRUE(StoreLogHas("'huge.bin': the file is 4 GiB or larger"));
}

TEST_F(StoreTest, UnreadableFileIsLeftOutWithALine) {
    m_Tree.File("store/locked.txt", "abc");
    m_Tree.File("store/open.txt", "xyz");
    std::filesystem::permissions(m_Tree.Path("store/locked.txt"), std::filesystem::perms::none);
    // A privileged user such as root can open the file despite its mode, and the case can't be
    // produced then, so the test is skipped.
    if (FILE* probe = fopen(m_Tree.Path("store/locked.txt").c_str(), "rb")) {
        fclose(probe);
        GTEST_SKIP() << "permissions are not enforced for this user";
    }
    CServerFileList store(m_Tree.Path("store").c_str(), CollectStoreLog);
    EXPECT_EQ(Listing(store), std::vector<std::string>{"open.txt"});
    EXPECT_TRUE(StoreLogHas("'locked.txt': the file cannot be opened"));
}

// A named pipe in the store used to block the start-up forever on its read.
TEST_F(StoreTest, PipeIsLeftOutInsteadOfBlockingTheScan) {
    m_Tree.File("store/a.txt", "abc");
    // Opening a pipe for reading normally waits for a writer, and none exists here, so the scan
    // has to recognise the entry by its type before opening it.
    ASSERT_EQ(mkfifo(m_Tree.Path("store/pipe").c_str(), 0600), 0);
    CServerFileList store(m_Tree.Path("store").c_str(), CollectStoreLog);
    EXPECT_EQ(Listing(store), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(StoreLogHas("'pipe': not a regular file or folder"));
}

// The welcome message counts its entries in one byte: with more than 255
// names the count and the entries used to disagree.
TEST_F(StoreTest, WelcomeListingHoldsTheFirst255EntriesInDigestOrder) {
    AddDistinctFiles(260);
    CServerFileList store(m_Tree.Path("store").c_str(), CollectStoreLog);

    std::vector<FileListEntry> all;
    store.ListFiles(all);
    // The full listing has no cap; the limit of 255 applies to the welcome listing alone.
    ASSERT_EQ(all.size(), 260u);
    std::vector<FileListEntry> welcome;
    store.ListWelcomeFiles(welcome);
    ASSERT_EQ(welcome.size(), MAX_WELCOME_FILE_ENTRIES);
    for (size_t i = 0; i < welcome.size(); ++i) {
        // These compare pointers, not text: both listings must refer to the same stored digest and
        // name.
        EXPECT_EQ(welcome[i].digest, all[i].digest);
        EXPECT_EQ(welcome[i].name, all[i].name);
    }
    for (size_t i = 1; i < all.size(); ++i) {
        // Strictly smaller is right here because all 260 contents differ; names sharing a slot
        // would compare equal. 20 is the length of a SHA-1 digest in bytes.
        EXPECT_LT(memcmp(all[i - 1].digest, all[i].digest, 20), 0);
    }
    EXPECT_TRUE(StoreLogHas("the store holds 260 names; players are offered only the first 255"));
}

// Exactly at the limit nothing is left out, so no warning may be logged either.
TEST_F(StoreTest, ListingOf255NamesIsWholeAndQuiet) {
    AddDistinctFiles(255);
    CServerFileList store(m_Tree.Path("store").c_str(), CollectStoreLog);
    std::vector<FileListEntry> welcome;
    store.ListWelcomeFiles(welcome);
    EXPECT_EQ(welcome.size(), 255u);
    EXPECT_TRUE(StoreLogLines().empty());
}

TEST(ComputeSHA1, KnownDigests) {
    unsigned char digest[20];
    ComputeSHA1(digest, "", 0);
    EXPECT_EQ(HexDigest(digest), kEmptyDigest);
    ComputeSHA1(digest, "abc", 3);
    EXPECT_EQ(HexDigest(digest), kAbcDigest);
}

TEST(AddFile, KnownDigestKeepsItsSlotAndFreesTheNewData) {
    CNetFileList store("unused");
    // AddFile takes the digest as given and doesn't hash the data, so a made-up value is enough.
    // No scan runs, and the base path is never read.
    unsigned char digest[20] = {1};
    void* first = malloc(4);
    void* second = malloc(4);
    CNetFileSlot* slot = store.AddFile(digest, "one", first, 4);
    // The digest alone decides the slot: the new name is added, while the differing size 9 and the
    // second buffer are not taken over.
    EXPECT_EQ(store.AddFile(digest, "two", second, 9), slot);
    EXPECT_EQ(slot->GetData(), first);
    EXPECT_EQ(slot->GetSize(), 4u);
    EXPECT_EQ(NamesOf(slot), (std::vector<std::string>{"one", "two"}));
    // The slot already holds this very buffer. Freeing it like another duplicate would leave the
    // slot pointing at released memory.
    EXPECT_EQ(store.AddFile(digest, "three", first, 4), slot);
    EXPECT_EQ(slot->GetData(), first);
}

}  // namespace

/*
 * Walks real temporary folders with CDirIterator and checks what it reports. Next moves to an
 * entry and answers false at the end; name, kind and size describe the entry it stopped at.
 * Folders that are empty, absent, not folders or too long to search all end the walk at once.
 */
#include "shared/dir_iterator.h"

#include <filesystem>
#include <map>
#include <string>

#include "tests/store/store_fixture.h"

namespace {

TEST(DirIterator, EmptyFolderAnswersFalseAtOnce) {
    CTempTree tree;
    CDirIterator entries(tree.Path().c_str());
    // Before the first Next there is no current entry, so the name is null and the kind queries
    // answer false.
    EXPECT_EQ(entries.GetName(), nullptr);
    EXPECT_FALSE(entries.IsDirectory());
    EXPECT_FALSE(entries.Next());
    EXPECT_EQ(entries.GetName(), nullptr);
}

TEST(DirIterator, MissingFolderOrFileYieldsNothing) {
    CTempTree tree;
    tree.File("plain.txt", "x");
    CDirIterator missing(tree.Path("absent").c_str());
    EXPECT_FALSE(missing.Next());
    CDirIterator notFolder(tree.Path("plain.txt").c_str());
    EXPECT_FALSE(notFolder.Next());
}

TEST(DirIterator, ListsEveryEntryWithKindAndSizeButNoDots) {
    CTempTree tree;
    tree.File("a.bin", "12345");
    tree.File(".hidden", "");
    tree.Folder("sub");
    std::filesystem::create_symlink("a.bin", tree.Path("link"));

    std::map<std::string, std::string> seen;
    CDirIterator entries(tree.Path().c_str());
    while (entries.Next()) {
        // The link is tested first because it points to a regular file and must be reported as
        // itself, not as its target.
        std::string kind = entries.IsLink()        ? "link"
                           : entries.IsDirectory() ? "dir"
                                                   : "file" + std::to_string(entries.GetSize());
        seen[entries.GetName()] = kind;
    }
    std::map<std::string, std::string> expected = {
        {"a.bin", "file5"}, {".hidden", "file0"}, {"sub", "dir"}, {"link", "link"}};
    EXPECT_EQ(seen, expected);
}

// A search pattern that did not fit its buffer used to be cut, and the cut
// pattern named a different (parent) folder.
TEST(DirIterator, PatternThatDoesNotFitIsRefusedNotCut) {
    CTempTree tree;
    std::string deep = tree.Path();
    while (deep.size() < 300) {
        deep += "/dddddddddddddddddddd";
    }
    std::filesystem::create_directories(deep);
    // File takes a path relative to the tree, so the root and its slash are stripped. The folder
    // is given content so that an empty listing can't pass as a refusal.
    tree.File(deep.substr(tree.Path().size() + 1) + "/inside.txt", "x");

    EXPECT_FALSE(CDirIterator::FitsPattern(deep.c_str()));
    CDirIterator entries(deep.c_str());
    EXPECT_FALSE(entries.Next());

    // 257 characters is the longest folder path accepted.
    std::string fits(257, 'a');
    std::string tooLong(258, 'a');
    EXPECT_TRUE(CDirIterator::FitsPattern(fits.c_str()));
    EXPECT_FALSE(CDirIterator::FitsPattern(tooLong.c_str()));
}

}  // namespace

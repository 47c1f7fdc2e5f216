// Arbitrary file names in a content store folder: the real scan over a real
// tree, the name index with its removal of names equal when lower-cased,
// and the custom weapons that the names under "weapons/" declare.
//
// Input: one file per line; the line's first byte is the file's content and
// the rest its path below the store, "/" between folders. Lines whose path
// cannot be made (an empty, "." or ".." part, a part over 255 bytes, a
// file where a folder should be) are passed over.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "server/entities/custom_weapons.h"
#include "server/entities/weapon_table.h"
#include "shared/server_file_list.h"
#include "tests/bot/temp_folder.h"

namespace {

const size_t kMaxFiles = 64;
const size_t kMaxPartLength = 255;

struct StoredFile {
    std::string name;
    unsigned char content;
};

void Require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos) {
            return parts;
        }
        start = slash + 1;
    }
}

bool IsMakeablePart(const std::string& part) {
    return !part.empty() && part != "." && part != ".." && part.size() <= kMaxPartLength &&
           part.find('\0') == std::string::npos;
}

// Makes the file and its folders; false, leaving what it made, when the
// path cannot be made or the file exists already.
bool MakeFile(const std::string& store, const std::string& name, unsigned char content) {
    std::vector<std::string> parts = SplitPath(name);
    std::string path = store;
    for (size_t i = 0; i < parts.size(); i++) {
        if (!IsMakeablePart(parts[i])) {
            return false;
        }
        path += "/" + parts[i];
        if (i + 1 < parts.size()) {
            mkdir(path.c_str(), 0755);
        }
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        return false;
    }
    bool bWritten = write(fd, &content, 1) == 1;
    close(fd);
    return bWritten;
}

std::vector<StoredFile> MakeTree(const std::string& store, const uint8_t* data, size_t size) {
    nftw(store.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    Require(mkdir(store.c_str(), 0755) == 0);
    std::vector<StoredFile> files;
    size_t start = 0;
    while (start < size && files.size() < kMaxFiles) {
        const uint8_t* end =
            static_cast<const uint8_t*>(std::memchr(data + start, '\n', size - start));
        size_t length = end != nullptr ? static_cast<size_t>(end - (data + start)) : size - start;
        if (length >= 2) {
            StoredFile file{
                std::string(reinterpret_cast<const char*>(data + start + 1), length - 1),
                data[start]};
            if (MakeFile(store, file.name, file.content)) {
                files.push_back(file);
            }
        }
        start += length + 1;
    }
    return files;
}

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string Digest(unsigned char content) {
    uint8_t digest[SHA1_DIGEST_SIZE];
    ComputeSHA1(digest, &content, 1);
    return std::string(reinterpret_cast<const char*>(digest), SHA1_DIGEST_SIZE);
}

// Per lower-cased name, the smallest digest among the files that have it:
// the one whose name stays.
std::map<std::string, std::string> ExpectedNames(const std::vector<StoredFile>& files) {
    std::map<std::string, std::string> expected;
    for (const StoredFile& file : files) {
        if (file.name.size() > MAX_STORE_NAME_LENGTH) {
            continue;
        }
        std::string key = Lower(file.name);
        std::string digest = Digest(file.content);
        auto found = expected.find(key);
        if (found == expected.end() || digest < found->second) {
            expected[key] = digest;
        }
    }
    return expected;
}

// Exactly one stored name per lower-cased name of the tree, with the
// content of the smallest digest; the rest is left out.
void CheckStore(const CServerFileList& store, const std::vector<StoredFile>& files) {
    std::map<std::string, std::string> expected = ExpectedNames(files);
    std::map<std::string, std::string> found;
    for (const CNetFileSlot* slot : store.GetSlots()) {
        Require(!slot->m_Instances.empty() && slot->GetSize() == 1);
        std::string digest(reinterpret_cast<const char*>(slot->GetHash()), SHA1_DIGEST_SIZE);
        for (const CNetFileSlotInstance* instance : slot->m_Instances) {
            std::string name = instance->GetName();
            auto file = std::find_if(files.begin(), files.end(),
                                     [&](const StoredFile& f) { return f.name == name; });
            Require(file != files.end() && Digest(file->content) == digest);
            Require(found.emplace(Lower(name), digest).second);
        }
    }
    Require(found == expected);
    Require(store.GetNameCount() == expected.size());
    std::vector<FileListEntry> welcome;
    store.ListWelcomeFiles(welcome);
    Require(welcome.size() == std::min<size_t>(expected.size(), MAX_WELCOME_FILE_ENTRIES));
}

// The first declaration of each id, in the order of the lower-cased names.
void CheckCustomWeapons(const CServerFileList& store, const CCustomWeapons& weapons) {
    std::vector<const char*> names;
    store.ListFilesWithPrefix(names, "weapons/");
    Require(std::is_sorted(names.begin(), names.end(),
                           [](const char* a, const char* b) { return std::strcmp(a, b) < 0; }));
    CustomWeaponEntry expected[CUSTOM_WEAPON_COUNT];
    for (CustomWeaponEntry& entry : expected) {
        entry = {static_cast<uint32_t>(NO_WEAPON_SLOT), -1};
    }
    for (const char* name : names) {
        Require(std::strncmp(name, "weapons/", 8) == 0);
        size_t length = std::strlen(name);
        int32_t id = 0, slot = 0, base = 0;
        if (length < 3 || std::strcmp(name + length - 3, ".7z") != 0 ||
            !ParseCustomWeaponFileName(name, &id, &slot, &base)) {
            continue;
        }
        Require(id >= FIRST_CUSTOM_WEAPON && id <= LAST_CUSTOM_WEAPON && slot >= 0 && slot <= 9);
        Require((base >= 0 && base <= 33) || base == 80 || base == 81);
        CustomWeaponEntry& entry = expected[id - FIRST_CUSTOM_WEAPON];
        if (entry.nBaseWeapon == -1) {
            entry = {static_cast<uint32_t>(slot), base};
        }
    }
    for (int32_t id = FIRST_CUSTOM_WEAPON; id <= LAST_CUSTOM_WEAPON; id++) {
        const CustomWeaponEntry* entry = weapons.Get(id);
        Require(entry->uSlot == expected[id - FIRST_CUSTOM_WEAPON].uSlot &&
                entry->nBaseWeapon == expected[id - FIRST_CUSTOM_WEAPON].nBaseWeapon);
    }
}

void IgnoreLine(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TempFolder s_folder("fuzz-store");
    static const std::string s_store = s_folder.Path() + "/store";
    // The loader's log lines would fill the fuzzer's log.
    static bool s_bQuiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    Require(s_bQuiet);
    std::vector<StoredFile> files = MakeTree(s_store, data, size);
    CServerFileList store(s_store.c_str(), IgnoreLine);
    CheckStore(store, files);
    CCustomWeapons weapons;
    weapons.Load(&store);
    CheckCustomWeapons(store, weapons);
    return 0;
}

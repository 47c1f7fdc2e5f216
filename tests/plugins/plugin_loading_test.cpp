// Loading of plugin libraries by the real loader, the plugin records and the
// registry operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "server/plugins/plugin_manager.h"
#include "tests/bot/text_count.h"
#include "tests/plugins/plugin_folder.h"

namespace {

// Installs the hook plugin under each name.
void InstallHook(PluginFolder& folder, std::initializer_list<const char*> names) {
    // Each name gets a file of its own, so the dynamic loader sees separate libraries rather than
    // one opened several times.
    for (const char* name : names) {
        folder.Install(ZORV_HOOK_PLUGIN, name);
    }
}

// The entry point's answer for each plugin by name (1 for the others).
void AnswerEntryPoint(const std::string& plugin, int32_t answer) {
    // Captures by copy, because the handler runs long after this function has returned. Call it
    // after making the folder, whose constructor clears the handler, and before the load.
    g_HookHandler = [plugin, answer](const HookCall& call) {
        return call.event == 0 && call.plugin == plugin ? answer : 1;
    };
}

TEST(PluginLoading, EmptyOrBlankListLoadsNothingAndPrintsNothing) {
    // A new folder for each list keeps the output of one case from being counted in the next.
    for (const char* list : {"", "   ", " \t \t "}) {
        PluginFolder folder;
        folder.Load(list);
        EXPECT_EQ(folder.Manager().GetPluginCount(), 0) << "list '" << list << "'";
        EXPECT_EQ(folder.Console(), "");
        EXPECT_EQ(folder.Log(), "");
    }
}

TEST(PluginLoading, NamesSeparatedByBlanksAndTabsLoadInListOrder) {
    PluginFolder folder;
    InstallHook(folder, {"alpha", "bravo", "charlie"});
    // The double blank and the tab check that a run of separators yields no empty name between two
    // plugins.
    folder.Load("alpha  bravo\tcharlie");
    ASSERT_EQ(folder.Manager().GetPluginCount(), 3);
    const char* names[] = {"alpha", "bravo", "charlie"};
    // Ids are handed out from 0 in load order, so the position in the list is also the id.
    for (int32_t id = 0; id < 3; id++) {
        const PluginInfo* info = folder.Manager().GetPluginInfo(id);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->name, names[id]);
        EXPECT_EQ(info->pluginId, id);
        EXPECT_EQ(info->structSize, sizeof(PluginInfo));
    }
    std::string log = folder.Log();
    // A text that is not found gives npos, the largest size_t, so a missing line for alpha or
    // bravo fails these comparisons too.
    EXPECT_LT(log.find("Loaded plugin: alpha"), log.find("Loaded plugin: bravo"));
    EXPECT_LT(log.find("Loaded plugin: bravo"), log.find("Loaded plugin: charlie"));
    // The entry points ran in the same order.
    auto inits = CallsOf(0);
    ASSERT_EQ(inits.size(), 3u);
    EXPECT_EQ(inits[0].plugin, "alpha");
    EXPECT_EQ(inits[2].plugin, "charlie");
}

TEST(PluginLoading, LongNameLoadsFirst31CharactersAndKeeps30InItsRecord) {
    // The 26 letters and "01234" make the 31 characters used to open the library; the record keeps
    // one fewer and ends in "3". Only the 31-character file is installed, so a load by any other
    // length would fail.
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    const std::string first31 = forty.substr(0, 31);
    const std::string first30 = forty.substr(0, 30);
    PluginFolder folder;
    InstallHook(folder, {first31.c_str(), "next"});
    folder.Load((forty + " next").c_str());
    ASSERT_EQ(folder.Manager().GetPluginCount(), 2);
    EXPECT_EQ(std::string(folder.Manager().GetPluginInfo(0)->name), first30);
    // The lookup compares with the name in the record, so the 31 characters that opened the
    // library do not find the plugin, while the 30 do.
    EXPECT_EQ(CurrentSlots()->FindPlugin(first31.c_str()), -1);
    EXPECT_EQ(CurrentSlots()->FindPlugin(first30.c_str()), 0);
    // The rest of the long name started no name of its own.
    EXPECT_EQ(CurrentSlots()->FindPlugin("next"), 1);
    EXPECT_NE(folder.Log().find("Loaded plugin: " + first31), std::string::npos);
    const PluginInfo* info = folder.Manager().GetPluginInfo(0);
    // Everything behind the 30 characters must be zero up to the end of the field, since plugins
    // receive the record as raw bytes.
    for (size_t i = first30.size(); i < sizeof(info->name); i++) {
        EXPECT_EQ(info->name[i], '\0');
    }
}

TEST(PluginLoading, EntryPointAnsweringZeroIsLeftOutAndItsIdReused) {
    PluginFolder folder;
    InstallHook(folder, {"refuser", "taker"});
    g_HookHandler = [](const HookCall& call) {
        if (call.event == 0 && call.plugin == "refuser") {
            // Registers exports with its own id, then refuses.
            static int table = 7;
            // While its entry point runs, the plugin already holds id 0 and is counted, so the
            // export is accepted. The refusal then has to undo both.
            EXPECT_EQ(CurrentSlots()->ExportFunctions(0, &table, 4), 1);
            EXPECT_EQ(CurrentSlots()->GetNumberOfPlugins(), 1);
            return 0;
        }
        return 1;
    };
    folder.Load("refuser taker");
    ASSERT_EQ(folder.Manager().GetPluginCount(), 1);
    EXPECT_STREQ(folder.Manager().GetPluginInfo(0)->name, "taker");
    // Id 0 now belongs to "taker", which exported nothing. The table left by "refuser" must not
    // show up under it, and starting from 99 proves that the slot writes the 0.
    uint32_t size = 99;
    EXPECT_EQ(CurrentSlots()->GetPluginExports(0, &size), nullptr);
    EXPECT_EQ(size, 0u);

    std::string console = folder.Console();
    std::string log = folder.Log();
    // The detailed error goes to the console only, while the log gets just the line naming the
    // plugin that failed.
    EXPECT_NE(console.find("Plugin error >> ZorvPluginInit in 'plugins/refuser.dll' returned 0.\n"),
              std::string::npos);
    EXPECT_NE(log.find("Failed to load plugin: refuser"), std::string::npos);
    EXPECT_EQ(log.find("Plugin error >> "), std::string::npos);
}

TEST(PluginLoading, AnyNonZeroEntryAnswerCountsAsSuccess) {
    // Only 0 means refusal. The answer is passed on bit for bit, so -1 comes back from LoadOne as
    // 4294967295 and still counts as loaded.
    for (int32_t answer : {2, -1, 0x7FFFFFFF}) {
        PluginFolder folder;
        InstallHook(folder, {"odd"});
        AnswerEntryPoint("odd", answer);
        EXPECT_EQ(folder.LoadOne("odd"), static_cast<uint32_t>(answer));
        EXPECT_EQ(folder.Manager().GetPluginCount(), 1);
    }
}

TEST(PluginLoading, MissingLibraryIsReportedWithCodeAndLoaderText) {
    PluginFolder folder;
    folder.Load("absent");
    EXPECT_EQ(folder.Manager().GetPluginCount(), 0);
    std::string console = folder.Console();
    // A library that cannot be opened gives code 126, and one without the entry point gives 127 in
    // the next test. The text behind the code comes from the system's loader and varies, so only
    // the file name is looked for in it.
    const std::string line = "Plugin error >> LoadLibrary() 'plugins/absent.dll' failed: Code 126 ";
    size_t at = console.find(line);
    ASSERT_NE(at, std::string::npos) << console;
    // The loader's own text follows on the same line.
    std::string rest = console.substr(at + line.size(), console.find('\n', at) - at - line.size());
    EXPECT_NE(rest.find("absent.dll"), std::string::npos) << rest;
    std::string log = folder.Log();
    EXPECT_NE(log.find("Failed to load plugin: absent"), std::string::npos);
    EXPECT_EQ(log.find("Plugin error"), std::string::npos);
}

TEST(PluginLoading, LibraryWithoutEntryPointIsReportedAndTheNextStillLoads) {
    PluginFolder folder;
    // This library opens, so the failure comes one step later, at the search for the entry point.
    // It uses up no id: "after" gets 0.
    folder.Install(ZORV_NO_ENTRY_PLUGIN, "noentry");
    InstallHook(folder, {"after"});
    folder.Load("noentry after");
    EXPECT_EQ(folder.Manager().GetPluginCount(), 1);
    EXPECT_STREQ(folder.Manager().GetPluginInfo(0)->name, "after");
    std::string console = folder.Console();
    EXPECT_NE(
        console.find("Plugin error >> GetProcAddress() 'plugins/noentry.dll' failed: Code 127 "),
        std::string::npos)
        << console;
    EXPECT_NE(folder.Log().find("Failed to load plugin: noentry"), std::string::npos);
}

TEST(PluginLoading, NameListedTwiceLoadsTwiceWithTwoIds) {
    PluginFolder folder;
    InstallHook(folder, {"twice"});
    // Duplicates are not filtered out: the entry point runs once for each listing, and each run
    // gets its own record and id.
    folder.Load("twice twice");
    EXPECT_EQ(folder.Manager().GetPluginCount(), 2);
    EXPECT_EQ(CallsOf(0).size(), 2u);
    EXPECT_EQ(folder.Manager().GetPluginInfo(1)->pluginId, 1);
}

TEST(PluginLoading, FiftyPluginsLoadAndThe51stOnlyPrintsFailed) {
    PluginFolder folder;
    InstallHook(folder, {"many"});
    std::string list;
    for (int i = 0; i < 51; i++) {
        // One installed file is enough for 51 listings, as a repeated name loads again. The last
        // name also leaves a blank at the end of the list, which must not count as another name.
        list += "many ";
    }
    folder.Load(list.c_str());
    EXPECT_EQ(folder.Manager().GetPluginCount(), 50);
    // The 51st is turned away before its entry point is called, so the hook sees 50 calls, and the
    // console stays free of an error line.
    EXPECT_EQ(CallsOf(0).size(), 50u);
    std::string log = folder.Log();
    EXPECT_EQ(CountOf(log, "Loaded plugin: many"), 50u);
    EXPECT_EQ(CountOf(log, "Failed to load plugin: many"), 1u);
    EXPECT_EQ(folder.Console().find("Plugin error"), std::string::npos);
}

// A listed name went straight into the library path, so "../x" loaded a
// library from outside the plugins folder.
TEST(PluginLoading, NamesThatLeaveThePluginsFolderAreRefused) {
    PluginFolder folder;
    // Real libraries are put at these places, so a refusal cannot be explained by a missing file.
    // The sub folder is made first because opening a file for writing creates no directories.
    folder.Install(ZORV_HOOK_PLUGIN, "../outside");
    folder.Install(ZORV_HOOK_PLUGIN, "inner");
    mkdir("plugins/sub", 0755);
    folder.Install(ZORV_HOOK_PLUGIN, "sub/deep");
    // Either kind of slash is refused, and so is ".." anywhere in the name: "a..b" fails although
    // it would stay inside the folder.
    for (const char* name : {"../outside", "sub/deep", "sub\\deep", "..", "a..b"}) {
        EXPECT_EQ(folder.LoadOne(name), 0u) << name;
    }
    folder.Load("../outside sub/deep");
    EXPECT_EQ(folder.Manager().GetPluginCount(), 0);
    EXPECT_TRUE(CallsOf(0).empty());
    std::string log = folder.Log();
    EXPECT_NE(log.find("Failed to load plugin: ../outside"), std::string::npos);
    EXPECT_NE(log.find("Failed to load plugin: sub/deep"), std::string::npos);
    // A name that reached the loader and failed there would print "Plugin error". Its absence
    // shows that the names are refused earlier, including those that have no file.
    EXPECT_EQ(folder.Console().find("Plugin error"), std::string::npos);
}

TEST(PluginRegistry, GetPluginInfoCopiesAsManyBytesAsTheRecordAsksFor) {
    PluginFolder folder;
    InstallHook(folder, {"first", "second"});
    folder.Load("first second");
    struct Case {
        uint32_t asked;
        size_t copied;
    } cases[] = {{44, 44}, {8, 8}, {100, 44}, {4, 4}, {0, 0}};
    // The caller's first four bytes say how much room it has, and the copy takes the smaller of
    // that and the 44 bytes of the record. Asking for 100 copies 44 and leaves the other 56 at
    // 0xAB; asking for 8 copies 8.
    for (const Case& c : cases) {
        unsigned char out[100];
        std::memset(out, 0xAB, sizeof(out));
        std::memcpy(out, &c.asked, sizeof(c.asked));
        ASSERT_EQ(CurrentSlots()->GetPluginInfo(1, reinterpret_cast<PluginInfo*>(out)), 1);
        const unsigned char* record =
            reinterpret_cast<const unsigned char*>(folder.Manager().GetPluginInfo(1));
        for (size_t i = 0; i < sizeof(out); i++) {
            unsigned char expected = i < c.copied ? record[i] : 0xAB;
            // Applies only to the case that asks for 0: nothing is copied, so the first four bytes
            // still hold the size written above instead of 0xAB. When 4 is asked for, they are
            // overwritten with the record's own size.
            if (i >= c.copied && i < 4) {
                expected = reinterpret_cast<const unsigned char*>(&c.asked)[i];
            }
            ASSERT_EQ(out[i], expected) << "asked " << c.asked << " byte " << i;
        }
    }
    // With two plugins loaded the valid ids are 0 and 1, so 2 is the first one past the end. A
    // refused call must leave the caller's record as it was.
    PluginInfo untouched = {};
    untouched.structSize = 44;
    EXPECT_EQ(CurrentSlots()->GetPluginInfo(2, &untouched), 0);
    EXPECT_EQ(CurrentSlots()->GetPluginInfo(-1, &untouched), 0);
    EXPECT_EQ(untouched.pluginId, 0);
    EXPECT_EQ(untouched.name[0], '\0');
}

TEST(PluginRegistry, FindPluginIgnoresLetterCaseOnly) {
    PluginFolder folder;
    EXPECT_EQ(CurrentSlots()->FindPlugin("anything"), -1);
    InstallHook(folder, {"gamemode", "admin"});
    folder.Load("gamemode admin");
    EXPECT_EQ(CurrentSlots()->FindPlugin("GameMode"), 0);
    EXPECT_EQ(CurrentSlots()->FindPlugin("ADMIN"), 1);
    // The whole name has to match: neither a shorter beginning nor a longer name finds "admin".
    EXPECT_EQ(CurrentSlots()->FindPlugin("admi"), -1);
    EXPECT_EQ(CurrentSlots()->FindPlugin("admins"), -1);
}

TEST(PluginRegistry, ExportsAreKeptPerPluginAndOutOfRangeIdsRefused) {
    PluginFolder folder;
    InstallHook(folder, {"exporter", "other"});
    folder.Load("exporter other");
    // The registry hands back this very address, not a copy, so the table has to outlive the call;
    // hence static.
    static const int table[3] = {1, 2, 3};
    EXPECT_EQ(CurrentSlots()->ExportFunctions(0, table, sizeof(table)), 1);
    EXPECT_EQ(CurrentSlots()->ExportFunctions(2, table, sizeof(table)), 0);
    EXPECT_EQ(CurrentSlots()->ExportFunctions(-1, table, sizeof(table)), 0);
    uint32_t size = 1;
    EXPECT_EQ(CurrentSlots()->GetPluginExports(0, &size), table);
    EXPECT_EQ(size, sizeof(table));
    EXPECT_EQ(CurrentSlots()->GetPluginExports(1, &size), nullptr);
    EXPECT_EQ(size, 0u);
    // Set back to 1, so that the 0 expected next can only come from the refused call itself.
    size = 1;
    EXPECT_EQ(CurrentSlots()->GetPluginExports(7, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

}  // namespace

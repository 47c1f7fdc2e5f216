// A fresh working folder with a "plugins" folder for the plugin libraries
// that a test installs, a plugin manager of its own, and the console and log
// output captured.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/plugin_table/table_context.h"
#include "server/plugins/plugin_manager.h"
#include "tests/bot/temp_folder.h"

// One callback reaching a test plugin: its name, the entry number (0 for the
// entry point) and the arguments as passed.
struct HookCall {
    std::string plugin;
    int32_t event;
    intptr_t a, b, c, d;
};

// The hook every copy of the hook plugin calls; answers the plugin's answer.
using HookHandler = std::function<int32_t(const HookCall&)>;

class PluginFolder {
public:
    PluginFolder();
    ~PluginFolder();

    // Copies a built plugin library into plugins/<name>.dll.
    void Install(const std::string& libraryPath, const std::string& name);
    void WriteFile(const std::string& relativePath, const std::string& text);

    // Loads plugins with the console captured (gtest's own output is not).
    void Load(const char* list);
    uint32_t LoadOne(const char* name);

    // Console output of the loads, and log output since the folder was made.
    std::string Console() const { return m_console; }
    std::string Log();

    CPluginManager& Manager() { return *m_pManager; }
    const std::string& Path() const { return m_folder.Path(); }
    // The folder made last and still alive, whose table the plugins call.
    static PluginFolder* Current() { return s_pCurrent; }

private:
    // First member, so that it goes last. The libraries stay loaded to the
    // end of the process, as in the server; their files can go.
    TempFolder m_folder{"plugins", true};
    FILE* m_pLog = nullptr;
    std::unique_ptr<CPluginManager> m_pManager;
    PluginTableContext m_Table;
    std::string m_console;
    static PluginFolder* s_pCurrent;
};

// The function table of the current folder's host, as a plugin calls it.
PluginFunctionTable* CurrentSlots();

// Calls to the hook in order, and the handler that answers them.
extern std::vector<HookCall> g_HookCalls;
extern HookHandler g_HookHandler;

// The calls of one entry number, in order.
std::vector<HookCall> CallsOf(int32_t event);

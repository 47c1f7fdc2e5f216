/*
 * Sets up what a plugin test runs in: the constructor makes a plugin manager, binds its function
 * table for plugins to call and sends the log to a temporary file, and the destructor takes the
 * bindings away again. Plugin libraries report back through ZorvTestHook, which records the call
 * in g_HookCalls and lets g_HookHandler choose the answer. Both are globals that constructing a
 * folder resets, so a test must set its handler after making the folder. Paths are relative and so
 * depend on the working directory.
 */
#include "tests/plugins/plugin_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/print.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugins/plugin_calls.h"

std::vector<HookCall> g_HookCalls;
HookHandler g_HookHandler;
PluginFolder* PluginFolder::s_pCurrent = nullptr;

PluginFunctionTable* CurrentSlots() {
    PluginFolder* folder = PluginFolder::Current();
    return folder != nullptr ? folder->Manager().GetFunctionTable() : nullptr;
}

// C linkage and default visibility keep the symbol under its plain name for libraries loaded at
// run time. The call is recorded before the handler runs, so a handler can already find it in
// g_HookCalls; with no handler the answer is 1.
extern "C" __attribute__((visibility("default"))) int32_t ZorvTestHook(const char* plugin,
                                                                       int32_t event, intptr_t a,
                                                                       intptr_t b, intptr_t c,
                                                                       intptr_t d) {
    HookCall call{plugin, event, a, b, c, d};
    g_HookCalls.push_back(call);
    return g_HookHandler ? g_HookHandler(call) : 1;
}

std::vector<HookCall> CallsOf(int32_t event) {
    std::vector<HookCall> calls;
    for (const HookCall& call : g_HookCalls) {
        if (call.event == event) {
            calls.push_back(call);
        }
    }
    return calls;
}

PluginFolder::PluginFolder() {
    if (!m_folder.Path().empty()) {
        mkdir("plugins", 0755);
    }
    m_pLog = tmpfile();
    g_pLogFile = m_pLog;
    g_HookCalls.clear();
    g_HookHandler = nullptr;
    m_pManager = std::make_unique<CPluginManager>(&FillPluginFunctionTable);
    m_Table.pHost = m_pManager.get();
    BindPluginTable(&m_Table);
    SetLogMessageTable(m_pManager->GetFunctionTable());
    s_pCurrent = this;
}

PluginFolder::~PluginFolder() {
    // A handler may hold references to locals of the test, so it must not be called after the
    // folder is gone.
    g_HookHandler = nullptr;
    BindPluginTable(nullptr);
    SetLogMessageTable(nullptr);
    if (s_pCurrent == this) {
        s_pCurrent = nullptr;
    }
    g_pLogFile = nullptr;
    if (m_pLog != nullptr) {
        fclose(m_pLog);
    }
}

void PluginFolder::Install(const std::string& libraryPath, const std::string& name) {
    // The name goes into the path as it stands: "../outside" lands beside the plugins folder, and
    // "sub/deep" needs plugins/sub to exist already.
    std::ifstream in(libraryPath, std::ios::binary);
    std::ofstream out("plugins/" + name + ".dll", std::ios::binary);
    out << in.rdbuf();
}

void PluginFolder::WriteFile(const std::string& relativePath, const std::string& text) {
    std::ofstream out(relativePath, std::ios::binary);
    out << text;
}

void PluginFolder::Load(const char* list) {
    // Text buffered earlier belongs outside the capture and the load's own text inside it, hence a
    // flush on either side.
    fflush(stdout);
    testing::internal::CaptureStdout();
    m_pManager->LoadPlugins(list);
    fflush(stdout);
    m_console += testing::internal::GetCapturedStdout();
}

uint32_t PluginFolder::LoadOne(const char* name) {
    fflush(stdout);
    testing::internal::CaptureStdout();
    uint32_t result = m_pManager->LoadPlugin(name);
    fflush(stdout);
    m_console += testing::internal::GetCapturedStdout();
    return result;
}

std::string PluginFolder::Log() {
    fflush(m_pLog);
    std::string text;
    rewind(m_pLog);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), m_pLog)) > 0) {
        text.append(buffer, n);
    }
    // Leaves the stream at its end, where logging goes on, so a test can read the log more than
    // once.
    fseek(m_pLog, 0, SEEK_END);
    return text;
}

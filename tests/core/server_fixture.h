// A server object constructed as main constructs it, in a fresh working
// folder of its own, with its log lines captured.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/core/server.h"
#include "tests/bot/free_udp_port.h"
#include "tests/bot/temp_folder.h"
#include "tests/core/new_server.h"

class ServerFixture {
public:
    // Changes into a new temporary folder; g_pLogFile captures what Print writes.
    ServerFixture();
    ~ServerFixture();

    void WriteFile(const std::string& name, const std::string& text);
    // Constructs the server with the given arguments (the program name is
    // added) and sets g_pTestServer to it, as main does. Unless the test sets the port itself,
    // "-port <free port>" goes first, so that tests never contend for the default port.
    CServer* Construct(const std::vector<std::string>& args, bool addFreePort = true);
    void Destroy();
    // Everything printed through Print since the fixture was made or since
    // the last ClearLog.
    std::string LogText();
    void ClearLog();
    const std::string& Folder() const { return m_folder.Path(); }

private:
    // First member, so that it goes last: the server and the log close before
    // the folder is left and removed.
    TempFolder m_folder{"core", true};
    FILE* m_pCapturedLog = nullptr;
    long m_nLogStart = 0;
    std::unique_ptr<CServer> m_pServer;
};

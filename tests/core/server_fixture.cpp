/*
 * Points the global log stream at an unnamed temporary file and owns at most one server at a time.
 * Construct replaces the server and publishes the new one through SetTestServer, and Destroy
 * withdraws it. ClearLog only moves a start offset, from which LogText reads to the end.
 */
#include "tests/core/server_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "base/print.h"
#include "tests/core/new_server.h"

ServerFixture::ServerFixture() {
    m_pCapturedLog = tmpfile();
    g_pLogFile = m_pCapturedLog;
}

ServerFixture::~ServerFixture() {
    // The server goes first, while the log stream it may print to is still open.
    Destroy();
    g_pLogFile = nullptr;
    if (m_pCapturedLog != nullptr) {
        fclose(m_pCapturedLog);
    }
}

void ServerFixture::WriteFile(const std::string& name, const std::string& text) {
    FILE* file = fopen(name.c_str(), "wb");
    if (file != nullptr) {
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    }
}

CServer* ServerFixture::Construct(const std::vector<std::string>& args, bool addFreePort) {
    Destroy();
    std::vector<std::string> all = addFreePort ? FreePortArgs() : std::vector<std::string>();
    all.insert(all.end(), args.begin(), args.end());
    m_pServer.reset(NewServer(all));
    SetTestServer(m_pServer.get());
    return m_pServer.get();
}

void ServerFixture::Destroy() {
    if (m_pServer != nullptr) {
        // Deleted before it is forgotten, so g_pTestServer still points at it while its destructor
        // runs.
        m_pServer.reset();
        SetTestServer(nullptr);
    }
}

void ServerFixture::ClearLog() {
    if (m_pCapturedLog != nullptr) {
        fseek(m_pCapturedLog, 0, SEEK_END);
        m_nLogStart = ftell(m_pCapturedLog);
    }
}

std::string ServerFixture::LogText() {
    std::string text;
    if (m_pCapturedLog == nullptr) {
        return text;
    }
    fflush(m_pCapturedLog);
    fseek(m_pCapturedLog, 0, SEEK_END);
    long end = ftell(m_pCapturedLog);
    fseek(m_pCapturedLog, m_nLogStart, SEEK_SET);
    text.resize(static_cast<size_t>(end - m_nLogStart));
    size_t got = fread(&text[0], 1, text.size(), m_pCapturedLog);
    text.resize(got);
    // Back to the end, so that the next printed line is appended; a stream also needs a seek
    // between reading and writing.
    fseek(m_pCapturedLog, 0, SEEK_END);
    return text;
}

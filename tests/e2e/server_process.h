// Runs the real server binary for an end-to-end test: in a fresh temporary
// working folder, with the given arguments and files, its console output
// captured, its exit code and its files readable afterwards.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/bot/temp_folder.h"

class ServerProcess {
public:
    // Creates the working folder; the server is not started yet.
    ServerProcess();
    // Kills a server that still runs and removes the folder.
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Places a file (parent folders are created) or a folder in the working
    // folder; call before Start for files the server reads at start-up.
    bool WriteFile(const std::string& relativePath, const std::string& contents);
    bool MakeFolder(const std::string& relativePath);

    // Starts the binary with args (the program name is added); stdout and
    // stderr are captured together.
    bool Start(const std::vector<std::string>& args);

    // Waits until the captured output holds text; false on timeout.
    bool WaitForOutput(const std::string& text, int timeoutMs);
    std::string Output() const;

    bool SendSignal(int signalNumber);
    // The exit code; 128 + n when signal n ended it; -1 when it did not end
    // within the timeout (it is then killed).
    int WaitForExit(int timeoutMs);
    bool IsRunning() const { return m_pid > 0; }
    pid_t GetPid() const { return m_pid; }

    std::string ReadFile(const std::string& relativePath) const;
    std::string ReadLog() const { return ReadFile("server_log.txt"); }
    const std::string& Folder() const { return m_folder.Path(); }

    // A UDP port on 127.0.0.1 that was free a moment ago.
    static int FindFreeUdpPort();

private:
    void ReadOutput(int fd);

    // First member, so that it goes last, once the process has ended.
    TempFolder m_folder{"e2e"};
    pid_t m_pid = -1;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_output;
    bool m_outputClosed = false;
};

/*
 * Runs the server binary as a child process in its own folder and gathers what it prints. Start
 * forks the child with stdout and stderr on one pipe, and a reader thread appends the pipe's data
 * to m_output under m_mutex, waking WaitForOutput through m_changed. WaitForExit reaps the child
 * and turns its status into one number. m_pid is positive only from Start until the child is
 * reaped, which is what the other methods check.
 */
#include "tests/e2e/server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/bot/free_udp_port.h"

namespace {

// Creates each folder that ends before a slash, outermost first: "/a/b/f" gives "/a", then "/a/b".
// The search starts at 1 to skip the root slash, and folders already there are accepted.
bool MakeParents(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string parent = path.substr(0, at);
        if (mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

}  // namespace

ServerProcess::ServerProcess() = default;

ServerProcess::~ServerProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        WaitForExit(5000);
    }
    // WaitForExit can return -1 without joining the reader, and destroying a joinable thread would
    // end the test program.
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

bool ServerProcess::WriteFile(const std::string& relativePath, const std::string& contents) {
    std::string path = m_folder.Path() + "/" + relativePath;
    if (!MakeParents(path)) {
        return false;
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool written = fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    // fclose comes first so that the file is closed even after a short write; its own failure
    // counts too, because buffered data may be written only then.
    return fclose(file) == 0 && written;
}

bool ServerProcess::MakeFolder(const std::string& relativePath) {
    std::string path = m_folder.Path() + "/" + relativePath;
    // The added slash makes the last part count as a parent, so the folder itself is created.
    return MakeParents(path + "/");
}

bool ServerProcess::Start(const std::vector<std::string>& args) {
    if (m_folder.Path().empty() || m_pid > 0) {
        return false;
    }
    int fds[2];
    // Close-on-exec keeps the pipe's original descriptors out of the server; the copies dup2 makes
    // on 1 and 2 stay open across exec.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    std::vector<std::string> all = {ZORV_SERVER_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) {
        // The pointers refer to the strings in "all", which must stay unchanged until exec. The
        // list is built before the fork because the child must not allocate.
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // The child: only async-signal-safe calls until exec.
        sigset_t none;
        // A blocked signal stays blocked across exec, so a mask inherited from the test could keep
        // SIGINT from reaching the server.
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) {
            dup2(devNull, 0);
        }
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        if (chdir(m_folder.Path().c_str()) != 0) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    // With the parent's write end still open, the reader would never see the end of the output.
    close(fds[1]);
    m_pid = pid;
    m_reader = std::thread(&ServerProcess::ReadOutput, this, fds[0]);
    return true;
}

void ServerProcess::ReadOutput(int fd) {
    char chunk[4096];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_output.append(chunk, static_cast<size_t>(got));
        m_changed.notify_all();
    }
    close(fd);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outputClosed = true;
    m_changed.notify_all();
}

bool ServerProcess::WaitForOutput(const std::string& text, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The end of the output also ends the wait, so a server that dies early fails at once; the
    // text is then checked again to tell the two cases apart. The search covers all output so far,
    // not just new text.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return m_output.find(text) != std::string::npos || m_outputClosed;
    }) && m_output.find(text) != std::string::npos;
}

std::string ServerProcess::Output() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_output;
}

bool ServerProcess::SendSignal(int signalNumber) {
    return m_pid > 0 && kill(m_pid, signalNumber) == 0;
}

// Answers the exit code, or 128 plus the signal number, so a death by SIGKILL (9) gives 137. With
// no child, a failed wait or a timeout the answer is -1, and a timeout also kills the child.
int ServerProcess::WaitForExit(int timeoutMs) {
    if (m_pid <= 0) {
        return -1;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            m_pid = -1;
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            m_pid = -1;
            return -1;
        }
        usleep(5000);
    }
    m_pid = -1;
    // The output is complete once the process is gone.
    if (m_reader.joinable()) {
        m_reader.join();
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

std::string ServerProcess::ReadFile(const std::string& relativePath) const {
    std::string text;
    FILE* file = fopen((m_folder.Path() + "/" + relativePath).c_str(), "rb");
    if (file == nullptr) {
        return text;
    }
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) {
        text.append(chunk, got);
    }
    fclose(file);
    return text;
}

int ServerProcess::FindFreeUdpPort() {
    // The leading colons select the free function; without them the method would call itself.
    return ::FindFreeUdpPort();
}

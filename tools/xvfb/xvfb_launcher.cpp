// SPDX-License-Identifier: MIT
#include "xvfb/xvfb_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace morva_tools {

namespace {

// 100 attempts at 50 ms each give open_display_patiently about five seconds before it returns
// nullptr.
constexpr int kConnectAttempts = 100;
constexpr useconds_t kConnectPauseUs = 50 * 1000;

[[noreturn]] void exec_xvfb(int report_fd)
{
    // Only stdout and stderr go to /dev/null, so the report pipe stays open for Xvfb to write its
    // display number.
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
    }
    char fd_text[16];
    snprintf(fd_text, sizeof(fd_text), "%d", report_fd);
    execlp("Xvfb", "Xvfb", "-displayfd", fd_text, "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
           "+extension", "GLX", static_cast<char*>(nullptr));
    // Reached only if execlp fails; the parent then reads end-of-file and gets an empty display
    // name.
    _exit(127);
}

// The number may arrive in several writes: read up to its newline. Empty
// when the server ends (or fails to start) before it reports one.
std::string read_display_number(int fd)
{
    char text[32] = {};
    size_t used = 0;
    // One byte is kept back so the zero-filled buffer stays terminated for sscanf.
    while (used < sizeof(text) - 1) {
        const ssize_t n = read(fd, text + used, sizeof(text) - 1 - used);
        if (n <= 0)
            break;
        used += static_cast<size_t>(n);
        if (memchr(text, '\n', used))
            break;
    }
    int number = -1;
    if (sscanf(text, "%d", &number) != 1 || number < 0)
        return {};
    return ":" + std::to_string(number);
}

} // namespace

bool XvfbServer::start()
{
    if (running())
        return true;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        exec_xvfb(fds[1]);
    }
    // Closing the parent's write end lets read return 0 once the child exits, instead of blocking
    // forever.
    close(fds[1]);
    m_pid = pid;
    m_display = read_display_number(fds[0]);
    close(fds[0]);
    if (m_display.empty()) {
        // m_pid is already set, so stop kills and reaps the child that failed to report.
        stop();
        return false;
    }
    setenv("DISPLAY", m_display.c_str(), 1);
    return true;
}

void XvfbServer::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // Reaping prevents a zombie, and resetting m_pid makes a second stop do nothing.
    waitpid(m_pid, nullptr, 0);
    m_pid = 0;
    m_display.clear();
}

Display* open_display_patiently()
{
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        if (Display* d = XOpenDisplay(nullptr))
            return d;
        usleep(kConnectPauseUs);
    }
    return nullptr;
}

} // namespace morva_tools

// SPDX-License-Identifier: MIT
#pragma once

// Loopback clients and a watched server thread for the socket tests. Every
// blocking call here is bounded: client sockets carry receive and send
// timeouts and server threads are joined under a watchdog.

#include <morva/net/tcp_server.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace net_test {

constexpr int kIoTimeoutSeconds = 15;
constexpr int kWatchdogSeconds = 30;

inline void set_timeouts(int fd, int seconds)
{
    timeval tv{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

inline sockaddr_in loopback(unsigned short port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

inline unsigned short local_port(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// A port the kernel just handed out and took back: free unless another
// process grabs it in between, which callers survive by trying again.
inline unsigned short free_port(int type = SOCK_STREAM)
{
    int fd = socket(AF_INET, type, 0);
    sockaddr_in a = loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    unsigned short port = local_port(fd);
    close(fd);
    return port;
}

// A connected loopback client, or -1.
inline int connect_client(unsigned short port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    set_timeouts(fd, kIoTimeoutSeconds);
    sockaddr_in a = loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline bool send_all(int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Everything the peer sends until it closes; `closed` tells whether it did
// close (a reset counts) rather than the wait running out.
inline std::string read_until_closed(int fd, bool* closed)
{
    std::string got;
    char buf[512];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n > 0) {
            got.append(buf, static_cast<size_t>(n));
            continue;
        }
        *closed = n == 0 || errno == ECONNRESET;
        return got;
    }
}

inline bool wait_closed(int fd)
{
    bool closed = false;
    read_until_closed(fd, &closed);
    return closed;
}

inline int count_threads()
{
    DIR* d = opendir("/proc/self/task");
    if (!d)
        return -1;
    int n = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            ++n;
    closedir(d);
    return n;
}

// The thread count once it has come down to `expected`, or what it is after
// kWatchdogSeconds. A joined thread stays listed for a moment: the kernel
// wakes the joiner before it has taken the thread out of the process.
inline int settled_thread_count(int expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWatchdogSeconds);
    int n = count_threads();
    while (n != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        n = count_threads();
    }
    return n;
}

// Waits for `done` under `mutex`, at most kWatchdogSeconds.
template <typename Pred> bool wait_for(std::mutex& mutex, std::condition_variable& cv, Pred done)
{
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(kWatchdogSeconds), done);
}

// What the server's callbacks saw, shared by its threads.
struct Inbox {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> messages;
    std::vector<int> lengths;

    void add(const std::string& message, int length)
    {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(message);
        lengths.push_back(length);
        cv.notify_all();
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages.size();
    }
    bool wait_size(size_t n)
    {
        return wait_for(mutex, cv, [&] { return messages.size() >= n; });
    }
};

// First-form callback recording the data as text and the length.
inline void record_message(morva::SocketCore*, morva::Socket*, unsigned char* data, int length, void* user)
{
    auto* inbox = static_cast<Inbox*>(user);
    inbox->add(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(length > 0 ? length - 1 : 0)),
               length);
}

// Runs a server loop on a thread of its own on a free port.
class ServerThread {
public:
    using Loop = std::function<int(morva::TcpServer&, unsigned short)>;

    static int first_form(morva::TcpServer& s, unsigned short port) { return s.run(port); }
    static int second_form(morva::TcpServer& s, unsigned short port) { return s.run_v2(port); }

    ServerThread(morva::TcpServer& server, Loop loop) : m_server(server), m_loop(std::move(loop)) {}
    ~ServerThread()
    {
        if (m_thread.joinable())
            join();
    }

    // True once the loop is accepting; tries a few ports in case another
    // process took the free one first.
    bool start()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = free_port();
            std::packaged_task<int()> task([this] { return m_loop(m_server, m_port); });
            m_result = task.get_future();
            m_thread = std::thread(std::move(task));
            if (wait_running())
                return true;
            join();
        }
        return false;
    }

    // The loop's result; a loop that does not end within the watchdog's
    // time ends the test process, since no test may hang.
    int join()
    {
        if (m_result.wait_for(std::chrono::seconds(kWatchdogSeconds)) != std::future_status::ready) {
            fprintf(stderr, "watchdog: server loop did not end within %d s\n", kWatchdogSeconds);
            std::_Exit(3);
        }
        m_thread.join();
        return m_result.get();
    }

    bool finished() { return m_result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    unsigned short port() const { return m_port; }

private:
    bool wait_running()
    {
        for (int i = 0; i < kWatchdogSeconds * 1000; ++i) {
            if (m_server.is_running())
                return true;
            if (finished())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    morva::TcpServer& m_server;
    Loop m_loop;
    unsigned short m_port = 0;
    std::thread m_thread;
    std::future<int> m_result;
};

} // namespace net_test

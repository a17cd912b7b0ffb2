// SPDX-License-Identifier: MIT
// The server under a careless host and hostile clients: stops racing the
// loop's start, stop() and destruction while running, a second loop at
// once, thread cap, idle timeout, bind address and what reaches the log.
#include <morva/net/socket_core.h>
#include <morva/net/tcp_server.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net_helpers.h"
#include "support/log_capture.h"
#include "support/proc_maps.h"
#include "tcp_server_fixture.h"

using namespace morva;
using morva_test::LogCapture;
using net_test::Inbox;
using net_test::ServerThread;

namespace {

constexpr int kStopRaceRounds = 300;

// The shared server fixture under a suite name of its own.
class TcpServerHardeningTest : public TcpServerTest {};

// A loop on a thread of its own, on a port the system picks.
std::future<int> run_async(TcpServer& server)
{
    return std::async(std::launch::async, [&server] { return server.run(0); });
}

bool ends_in_time(std::future<int>& loop)
{
    return loop.wait_for(std::chrono::seconds(net_test::kWatchdogSeconds)) == std::future_status::ready;
}

int connect_to(const char* address, unsigned short port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    net_test::set_timeouts(fd, net_test::kIoTimeoutSeconds);
    sockaddr_in a = net_test::loopback(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Callbacks that stay inside until their client goes away or the server
// wakes them; `reads` keeps the last read result of each.
struct Held {
    Inbox entered;
    std::mutex mutex;
    std::vector<int> reads;
    std::vector<int> read_errors;

    void keep_reading(SocketCore* core, Socket* client)
    {
        unsigned char buf[64];
        int n = 0;
        do {
            n = core->receive_socket(client, buf, sizeof(buf));
        } while (n > 0);
        const int error = errno;
        std::lock_guard<std::mutex> lock(mutex);
        reads.push_back(n);
        read_errors.push_back(n < 0 ? error : 0);
    }
};

void hold_message(SocketCore* core, Socket* client, unsigned char*, int length, void* user)
{
    auto* held = static_cast<Held*>(user);
    held->entered.add("message", length);
    held->keep_reading(core, client);
}

void hold_session(SocketCore* core, Socket* client, void*, void* user)
{
    auto* held = static_cast<Held*>(user);
    held->entered.add("session", 0);
    held->keep_reading(core, client);
}

} // namespace

// A stop that send_stop_message() accepted ends the loop, however close
// it comes to the loop's start.
TEST_F(TcpServerHardeningTest, AcceptedStopAlwaysEndsTheLoop)
{
    for (int round = 0; round < kStopRaceRounds; ++round) {
        SCOPED_TRACE(round);
        TcpServer server;
        std::future<int> loop = run_async(server);
        while (server.send_stop_message() != 1) {
            ASSERT_NE(loop.wait_for(std::chrono::seconds(0)), std::future_status::ready);
            std::this_thread::yield();
        }
        ASSERT_TRUE(ends_in_time(loop)) << "a stop that was accepted was lost";
        EXPECT_EQ(loop.get(), 0);
        EXPECT_FALSE(server.is_running());
        EXPECT_EQ(server.stop(), 1);
    }
    expect_nothing_left();
}

// stop() on a running loop ends it and waits for it: the next client finds
// nothing to connect to, and nothing crashes.
TEST_F(TcpServerHardeningTest, StopEndsARunningLoopAndWaitsForIt)
{
    for (auto form : {ServerThread::first_form, ServerThread::second_form}) {
        TcpServer server;
        server.threaded_client_callback(true);
        ServerThread loop(server, form);
        ASSERT_TRUE(loop.start());
        EXPECT_EQ(server.stop(), 1);
        EXPECT_FALSE(server.is_running());
        EXPECT_EQ(net_test::connect_client(loop.port()), -1);
        EXPECT_EQ(loop.join(), 0);
    }
    // Stops of loops caught at any point of their run.
    for (int round = 0; round < 50; ++round) {
        TcpServer server;
        std::future<int> loop = run_async(server);
        while (!server.is_running())
            ASSERT_NE(loop.wait_for(std::chrono::milliseconds(1)), std::future_status::ready);
        EXPECT_EQ(server.stop(), 1);
        EXPECT_FALSE(server.is_running());
        ASSERT_TRUE(ends_in_time(loop));
        EXPECT_EQ(loop.get(), 0);
    }
    expect_nothing_left();
}

TEST_F(TcpServerHardeningTest, DestroyingARunningServerIsSafe)
{
    Held held;
    auto server = std::make_unique<TcpServer>();
    server->threaded_client_callback(true);
    server->set_client_proc(hold_message, &held);
    ServerThread loop(*server, ServerThread::first_form);
    ASSERT_TRUE(loop.start());
    int client = net_test::connect_client(loop.port());
    ASSERT_GE(client, 0);
    EXPECT_TRUE(net_test::send_all(client, "hold"));
    ASSERT_TRUE(held.entered.wait_size(1));

    server.reset();
    EXPECT_EQ(loop.join(), 0);
    EXPECT_EQ(net_test::connect_client(loop.port()), -1);
    EXPECT_TRUE(net_test::wait_closed(client));
    close(client);
    EXPECT_EQ(held.reads, std::vector<int>{0}); // woken, not timed out
    expect_nothing_left();
}

// Host threads stopping one server at the same moment: each returns 1
// once the loop has ended and the held client has been woken and joined,
// and the core is released once.
TEST_F(TcpServerHardeningTest, StopFromSeveralHostThreadsAtOnce)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Held held;
        TcpServer server;
        server.threaded_client_callback(true);
        server.set_client_proc_v2(hold_session, &held);
        ServerThread loop(server, ServerThread::second_form);
        ASSERT_TRUE(loop.start());
        int client = net_test::connect_client(loop.port());
        ASSERT_GE(client, 0);
        ASSERT_TRUE(held.entered.wait_size(1));

        std::promise<void> go;
        std::shared_future<void> ready = go.get_future().share();
        std::vector<std::future<int>> stops;
        for (int i = 0; i < 3; ++i)
            stops.push_back(std::async(std::launch::async, [&server, ready] {
                ready.wait();
                return server.stop();
            }));
        go.set_value();
        for (std::future<int>& stop : stops) {
            ASSERT_TRUE(ends_in_time(stop));
            EXPECT_EQ(stop.get(), 1);
        }
        EXPECT_EQ(loop.join(), 0);
        EXPECT_FALSE(server.is_running());
        EXPECT_EQ(held.reads, std::vector<int>{0});
        close(client);
    }
    expect_nothing_left();
}

namespace {

// A callback that stops its own server from its client thread.
struct SelfStop {
    TcpServer* server = nullptr;
    Inbox done; // length: stop()'s result; text: cleanup_client_threads()'s

    void stop_now()
    {
        const int cleanup = server->cleanup_client_threads();
        done.add(std::to_string(cleanup), server->stop());
    }
};

void self_stop_message(SocketCore*, Socket*, unsigned char*, int, void* user)
{
    static_cast<SelfStop*>(user)->stop_now();
}

void self_stop_session(SocketCore*, Socket*, void*, void* user) { static_cast<SelfStop*>(user)->stop_now(); }

} // namespace

// stop() from a callback on a client thread cannot join that thread: it
// ends the loop and returns, and the stop() after the loop joins the
// thread and releases the rest.
TEST_F(TcpServerHardeningTest, StopFromAThreadedCallbackEndsTheLoop)
{
    for (auto form : {ServerThread::first_form, ServerThread::second_form}) {
        SelfStop self;
        TcpServer server;
        self.server = &server;
        server.threaded_client_callback(true);
        server.set_client_proc(self_stop_message, &self);
        server.set_client_proc_v2(self_stop_session, &self);
        ServerThread loop(server, form);
        ASSERT_TRUE(loop.start());
        int client = net_test::connect_client(loop.port());
        ASSERT_GE(client, 0);
        EXPECT_TRUE(net_test::send_all(client, "stop"));

        ASSERT_TRUE(self.done.wait_size(1));
        EXPECT_EQ(self.done.lengths[0], 1);
        EXPECT_EQ(self.done.messages[0], "0"); // no clean-up from a client thread
        EXPECT_TRUE(capture.contains("refused on one of the server's own client threads"));
        EXPECT_EQ(loop.join(), 0);
        EXPECT_FALSE(server.is_running());
        EXPECT_TRUE(net_test::wait_closed(client));
        close(client);
        EXPECT_EQ(server.stop(), 1);
    }
    expect_nothing_left();
}

// A callback the loop runs inline may clean up while a host thread stops
// the server: the stop waits for the loop, so the clean-up must not wait
// for the stop.
TEST_F(TcpServerHardeningTest, InlineCallbackCleansUpDuringAStop)
{
    struct Inline {
        TcpServer* server = nullptr;
        std::promise<void> entered;
        std::shared_future<void> go;
        int cleanup = -1;
    } in;
    std::promise<void> go;
    in.go = go.get_future().share();
    std::future<void> entered = in.entered.get_future();
    TcpServer server;
    in.server = &server;
    server.set_client_proc(
        [](SocketCore*, Socket*, unsigned char*, int, void* user) {
            auto* in = static_cast<Inline*>(user);
            in->entered.set_value();
            in->go.wait();
            in->cleanup = in->server->cleanup_client_threads();
        },
        &in);
    ServerThread loop(server, ServerThread::first_form);
    ASSERT_TRUE(loop.start());
    int client = net_test::connect_client(loop.port());
    ASSERT_GE(client, 0);
    EXPECT_TRUE(net_test::send_all(client, "hello"));
    ASSERT_EQ(entered.wait_for(std::chrono::seconds(net_test::kWatchdogSeconds)), std::future_status::ready);

    std::future<int> stop = std::async(std::launch::async, [&server] { return server.stop(); });
    EXPECT_EQ(stop.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "stop() returned while the loop was still in a callback";
    go.set_value();
    ASSERT_TRUE(ends_in_time(stop));
    EXPECT_EQ(stop.get(), 1);
    EXPECT_EQ(in.cleanup, 1);
    EXPECT_EQ(loop.join(), 0);
    close(client);
    expect_nothing_left();
}

TEST_F(TcpServerHardeningTest, SecondLoopAtOnceIsRefused)
{
    TcpServer server;
    server.set_client_proc(net_test::record_message, &inbox);
    ServerThread loop(server, ServerThread::first_form);
    ASSERT_TRUE(loop.start());
    const std::string refused =
        "morva::TcpServer::run() - server " + std::to_string(server.getid()) + " is already running a loop.";
    EXPECT_EQ(server.run(0), 0);
    EXPECT_EQ(server.run_v2(0), 0);
    EXPECT_EQ(capture.count(refused), 2u);
    // The first loop still serves and stops.
    int client = net_test::connect_client(loop.port());
    ASSERT_GE(client, 0);
    EXPECT_TRUE(net_test::send_all(client, "still here"));
    EXPECT_TRUE(net_test::wait_closed(client));
    close(client);
    ASSERT_TRUE(inbox.wait_size(1));
    EXPECT_EQ(server.send_stop_message(), 1);
    EXPECT_EQ(loop.join(), 0);
    server.stop();
    expect_nothing_left();
}

// First form, threaded: past the cap a connection is read (it may be the
// stop message) and closed at once, without a thread.
TEST_F(TcpServerHardeningTest, FirstFormCapsItsClientThreads)
{
    Held held;
    TcpServer server;
    EXPECT_EQ(server.get_max_client_threads(), TcpServer::kMaxClientThreads);
    server.set_max_client_threads(0);
    EXPECT_EQ(server.get_max_client_threads(), TcpServer::kMaxClientThreads);
    server.set_max_client_threads(3);
    server.threaded_client_callback(true);
    server.set_client_proc(hold_message, &held);
    ServerThread loop(server, ServerThread::first_form);
    ASSERT_TRUE(loop.start());
    std::vector<int> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(net_test::connect_client(loop.port()));
        ASSERT_GE(clients.back(), 0);
        EXPECT_TRUE(net_test::send_all(clients.back(), "hold"));
        ASSERT_TRUE(held.entered.wait_size(static_cast<size_t>(i) + 1));
    }
    const int threads_with_clients = net_test::count_threads();
    const std::string refused_line =
        "morva::TcpServer::run() - unable to handle new TCP connection: max client threads (3) reached.";
    for (int i = 0; i < 5; ++i) {
        int extra = net_test::connect_client(loop.port());
        ASSERT_GE(extra, 0);
        EXPECT_TRUE(net_test::send_all(extra, "one too many"));
        EXPECT_TRUE(net_test::wait_closed(extra));
        close(extra);
    }
    EXPECT_EQ(capture.count(refused_line), 5u);
    EXPECT_EQ(held.entered.size(), 3u);
    EXPECT_EQ(net_test::count_threads(), threads_with_clients);

    // A stop message past the cap still stops.
    int stopper = net_test::connect_client(loop.port());
    ASSERT_GE(stopper, 0);
    EXPECT_TRUE(net_test::send_all(stopper, server.get_stop_message()));
    EXPECT_EQ(loop.join(), 1);
    close(stopper);
    server.stop();
    for (int fd : clients) {
        EXPECT_TRUE(net_test::wait_closed(fd));
        close(fd);
    }
    expect_nothing_left();
}

TEST_F(TcpServerHardeningTest, SecondFormTakesTheHostsCap)
{
    Held held;
    {
        TcpServer server;
        server.set_max_client_threads(2);
        server.threaded_client_callback(true);
        server.set_client_proc_v2(hold_session, &held);
        ServerThread loop(server, ServerThread::second_form);
        ASSERT_TRUE(loop.start());
        std::vector<int> clients;
        for (int i = 0; i < 2; ++i) {
            clients.push_back(net_test::connect_client(loop.port()));
            ASSERT_GE(clients.back(), 0);
            ASSERT_TRUE(held.entered.wait_size(static_cast<size_t>(i) + 1));
        }
        int extra = net_test::connect_client(loop.port());
        ASSERT_GE(extra, 0);
        EXPECT_TRUE(net_test::wait_closed(extra));
        close(extra);
        EXPECT_EQ(capture.count("max client threads (2) reached."), 1u);
        EXPECT_EQ(server.send_stop_message(), 1);
        EXPECT_EQ(loop.join(), 0);
        for (int fd : clients)
            close(fd);
    }
    expect_nothing_left();
}

// Silent clients: dropped while they wait to be read, and a callback's
// blocking read on one fails once the timeout has passed.
TEST_F(TcpServerHardeningTest, IdleClientsTimeOut)
{
    TcpServer server;
    EXPECT_EQ(server.get_idle_timeout_ms(), TcpServer::kDefaultIdleTimeoutMs);
    server.set_idle_timeout_ms(200);
    server.set_client_proc(net_test::record_message, &inbox);
    ServerThread loop(server, ServerThread::first_form);
    ASSERT_TRUE(loop.start());
    int silent = net_test::connect_client(loop.port());
    ASSERT_GE(silent, 0);
    EXPECT_TRUE(net_test::wait_closed(silent));
    close(silent);
    EXPECT_EQ(capture.count("released: idle for 200 ms."), 1u);
    EXPECT_EQ(inbox.size(), 0u);
    EXPECT_EQ(server.send_stop_message(), 1);
    EXPECT_EQ(loop.join(), 0);
    server.stop();

    Held held;
    TcpServer sessions;
    sessions.set_idle_timeout_ms(200);
    sessions.threaded_client_callback(true);
    sessions.set_client_proc_v2(hold_session, &held);
    ServerThread session_loop(sessions, ServerThread::second_form);
    ASSERT_TRUE(session_loop.start());
    int quiet = net_test::connect_client(session_loop.port());
    ASSERT_GE(quiet, 0);
    EXPECT_TRUE(net_test::wait_closed(quiet));
    close(quiet);
    {
        // The callback wrote them before its client was closed, but only
        // the lock tells the memory model so.
        std::lock_guard<std::mutex> lock(held.mutex);
        ASSERT_EQ(held.reads, std::vector<int>{-1});
        EXPECT_TRUE(held.read_errors[0] == EAGAIN || held.read_errors[0] == EWOULDBLOCK);
    }
    EXPECT_EQ(sessions.send_stop_message(), 1);
    EXPECT_EQ(session_loop.join(), 0);
    sessions.stop();
    expect_nothing_left();
}

// Bound to 127.0.0.1, the server is not reachable through another local
// address; by default it is.
TEST_F(TcpServerHardeningTest, ListensOnTheAddressTheHostChose)
{
    for (const char* address : {"", "127.0.0.1"}) {
        SCOPED_TRACE(address);
        TcpServer server;
        server.set_bind_address(address);
        EXPECT_STREQ(server.get_bind_address(), address);
        ServerThread loop(server, ServerThread::first_form);
        ASSERT_TRUE(loop.start());
        int direct = connect_to("127.0.0.1", loop.port());
        EXPECT_GE(direct, 0);
        close(direct);
        int other = connect_to("127.0.0.2", loop.port());
        EXPECT_EQ(other >= 0, address[0] == '\0');
        if (other >= 0)
            close(other);
        EXPECT_EQ(server.send_stop_message(), 1);
        EXPECT_EQ(loop.join(), 0);
        server.stop();
    }
    TcpServer server;
    server.set_bind_address("192.0.2.1");
    EXPECT_EQ(server.run(0), 0);
    EXPECT_EQ(capture.count("create server socket on 192.0.2.1 port [0] failed."), 1u);
    EXPECT_EQ(capture.count("morva::TcpServer::run() - unable to create a TCP socket."), 1u);
    server.stop();
    expect_nothing_left();
}

// Client bytes reach the debug log as a short excerpt, escaped.
TEST_F(TcpServerHardeningTest, LogsAnEscapedExcerptOfClientData)
{
    TcpServer server;
    server.set_client_proc(net_test::record_message, &inbox);
    ServerThread loop(server, ServerThread::first_form);
    ASSERT_TRUE(loop.start());
    int client = net_test::connect_client(loop.port());
    ASSERT_GE(client, 0);
    const std::string payload = std::string("\x1b[2J\\ok\n\0", 9) + std::string(200, 'A');
    EXPECT_TRUE(net_test::send_all(client, payload));
    EXPECT_TRUE(net_test::wait_closed(client));
    close(client);
    ASSERT_TRUE(inbox.wait_size(1));
    EXPECT_EQ(server.send_stop_message(), 1);
    EXPECT_EQ(loop.join(), 0);
    server.stop();
    const std::string excerpt = "\\x1b[2J\\\\ok\\x0a\\x00" + std::string(64 - 9, 'A') + "...";
    EXPECT_EQ(capture.count(" bytes on socket "), 1u);
    EXPECT_EQ(capture.count(" - buffer: " + excerpt), 1u) << testing::PrintToString(capture.texts());
    for (const std::string& line : capture.raw())
        for (char c : line)
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << testing::PrintToString(line);
}

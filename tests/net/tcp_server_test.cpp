// SPDX-License-Identifier: MIT
#include <morva/net/socket_core.h>
#include <morva/net/tcp_server.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <memory>
#include <set>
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

// The log line for a connection refused at the default thread cap; the tests below count its exact
// occurrences, so the 128 in it has to equal TcpServer::kMaxClientThreads.
const char* const kRefusedLine =
    "morva::TcpServer::run() - unable to handle new TCP connection: max client threads (128) reached.";

// Ids grow with construction order. Before init(), neither a stop message nor a clean-up has
// anything to act on, so both return 0.
TEST_F(TcpServerTest, DefaultsIdsAndStopMessageLimits)
{
    TcpServer a;
    TcpServer b;
    EXPECT_GT(b.getid(), a.getid());
    EXPECT_FALSE(a.is_running());
    EXPECT_STREQ(a.get_stop_message(), "XLLM_YRJXU_JLD_CPLRNP");
    EXPECT_EQ(a.send_stop_message(), 0);
    EXPECT_EQ(a.cleanup_client_threads(), 0);

    // A 200-byte message is cut to its first 127 bytes, and the log line reports the kept length,
    // 127.
    a.set_stop_message(std::string(200, 'q').c_str());
    EXPECT_EQ(std::string(a.get_stop_message()), std::string(127, 'q'));
    EXPECT_TRUE(capture.contains("morva::TcpServer::set_stop_message() - new stop message: " +
                                 std::string(127, 'q') + " - length=127."));
    // A null message is ignored, and the 127-byte one set above stays.
    a.set_stop_message(nullptr);
    EXPECT_EQ(std::string(a.get_stop_message()), std::string(127, 'q'));

    // init() starts no loop, so send_stop_message() still has nothing to reach. Clean-up now
    // succeeds, and stop() returns 1 each time it is called.
    EXPECT_EQ(a.init(), 1);
    EXPECT_EQ(a.send_stop_message(), 0); // no loop to stop
    EXPECT_EQ(a.cleanup_client_threads(), 1);
    EXPECT_EQ(a.stop(), 1);
    EXPECT_EQ(a.stop(), 1);
}

// A SocketCore holds a listening socket on a port the system picked. run() and run_v2() on that
// same port both return 0 and log the same run() line. The busy socket is killed before the
// descriptor count is checked.
TEST_F(TcpServerTest, LoopOnABusyPortFails)
{
    SocketCore core;
    Socket* busy = core.create_tcp_server_socket(0);
    ASSERT_NE(busy, nullptr);
    TcpServer server;
    EXPECT_EQ(server.run(busy->local_addr.port), 0);
    EXPECT_EQ(server.run_v2(busy->local_addr.port), 0);
    EXPECT_FALSE(server.is_running());
    EXPECT_EQ(capture.count("morva::TcpServer::run() - unable to create a TCP socket."), 2u);
    core.kill_socket(busy);
    server.stop();
    expect_nothing_left();
}

// One row of the table: the stop message to set (null keeps the default), the payload a single
// client sends, and whether the loop must end.
struct StopCase {
    const char* stop_message; // null: the default one
    const char* payload;
    bool stops;
};

class TcpServerStopMessageTest : public TcpServerTest, public ::testing::WithParamInterface<StopCase> {};

// When the payload stops the loop, the callback never runs and join() yields 1, where a loop ended
// by send_stop_message() yields 0. The listening socket is gone, so a later send_stop_message() is
// refused.
TEST_P(TcpServerStopMessageTest, OnlyDataStartingWithTheWholeStopMessageStopsTheLoop)
{
    const StopCase& c = GetParam();
    TcpServer server;
    if (c.stop_message)
        server.set_stop_message(c.stop_message);
    server.set_client_proc(net_test::record_message, &inbox);
    ServerThread loop(server, ServerThread::first_form);
    ASSERT_TRUE(loop.start());

    send_and_wait_closed(loop.port(), c.payload);
    if (c.stops) {
        EXPECT_EQ(loop.join(), 1);
        EXPECT_FALSE(server.is_running());
        EXPECT_EQ(inbox.size(), 0u);
        EXPECT_TRUE(
            capture.contains("morva::TcpServer::run() - received stop message. Exit from tcp svr loop."));
        EXPECT_EQ(net_test::connect_client(loop.port()), -1); // the listening socket is gone
        EXPECT_EQ(server.send_stop_message(), 0);
    } else {
        ASSERT_TRUE(inbox.wait_size(1));
        EXPECT_EQ(inbox.messages[0], c.payload);
        // The reported length is one more than the text: "QUI" arrives with length 4.
        EXPECT_EQ(inbox.lengths[0], static_cast<int>(strlen(c.payload)) + 1);
        EXPECT_EQ(server.send_stop_message(), 1);
        EXPECT_EQ(loop.join(), 0);
    }
    EXPECT_EQ(server.stop(), 1);
    expect_nothing_left();
}

// Matching is by prefix and case-sensitive. The default message, alone or followed by more, stops
// the loop. Its first part or its lower-case copy does not. "QUIT" stops "QUIT now" but not "QUI".
// With an empty message set, "anything" is delivered.
INSTANTIATE_TEST_SUITE_P(Table, TcpServerStopMessageTest,
                         ::testing::Values(StopCase{nullptr, "XLLM_YRJXU_JLD_CPLRNP", true},
                                           StopCase{nullptr, "XLLM_YRJXU_JLD_CPLRNP and then some", true},
                                           StopCase{nullptr, "XLLM_YRJXU", false},
                                           StopCase{nullptr, "xllm_yrjxu_jld_cplrnp", false},
                                           StopCase{"QUIT", "QUIT now", true}, StopCase{"QUIT", "QUI", false},
                                           StopCase{"", "anything", false}));

// A 2000-byte send gives a single callback with a prefix of at most 1023 bytes. The count is read
// without waiting, so the test relies on the callback having run before the client sees the close.
TEST_F(TcpServerTest, OversizedMessageGivesOneCallbackOfAtMost1023Bytes)
{
    TcpServer server;
    server.set_client_proc(net_test::record_message, &inbox);
    ServerThread loop(server, ServerThread::first_form);
    ASSERT_TRUE(loop.start());

    std::string big;
    // The alphabet repeated, so a dropped or shifted byte makes the prefix comparison fail.
    for (int i = 0; i < 2000; ++i)
        big += static_cast<char>('a' + i % 26);
    send_and_wait_closed(loop.port(), big);
    ASSERT_EQ(inbox.size(), 1u);
    const std::string& got = inbox.messages[0];
    EXPECT_GT(got.size(), 0u);
    EXPECT_LE(got.size(), 1023u);
    EXPECT_EQ(big.compare(0, got.size(), got), 0);
    EXPECT_EQ(inbox.lengths[0], static_cast<int>(got.size()) + 1);

    EXPECT_EQ(server.send_stop_message(), 1);
    EXPECT_EQ(loop.join(), 0);
    server.stop();
    expect_nothing_left();
}

// Callbacks of either form that keep reading their client until it closes
// or is shut down; a read that times out is recorded as -1.
struct HeldClients {
    // One entry per callback that started, so the test can wait until N clients are held.
    Inbox entered;
    std::mutex mutex;
    // The last receive result of each callback, guarded by mutex because threaded callbacks append
    // at once.
    std::vector<int> last_reads;
    std::vector<unsigned short> ports;

    void keep_reading(SocketCore* core, Socket* client)
    {
        // A receive timeout bounds the wait. If the server never wakes the callback, the read ends
        // with -1 after the timeout instead of hanging the test.
        net_test::set_timeouts(client->fd, net_test::kIoTimeoutSeconds);
        unsigned char buf[64];
        int n = 0;
        // Reads and discards until the first result that is not positive: 0 when the peer closed
        // or the server shut the socket down, negative on timeout or error.
        do {
            n = core->receive_socket(client, buf, sizeof(buf));
        } while (n > 0);
        std::lock_guard<std::mutex> lock(mutex);
        last_reads.push_back(n);
    }
};

// Message form: records the data as a C string, then blocks in keep_reading until woken.
void hold_message_client(SocketCore* core, Socket* client, unsigned char* data, int length, void* user)
{
    auto* held = static_cast<HeldClients*>(user);
    held->entered.add(std::string(reinterpret_cast<char*>(data)), length);
    held->keep_reading(core, client);
}

// Session form: params is read as TcpServerClientThreadParams, and its port is kept under the lock
// so the test can check that it is never 0.
void hold_session_client(SocketCore* core, Socket* client, void* params, void* user)
{
    auto* held = static_cast<HeldClients*>(user);
    {
        std::lock_guard<std::mutex> lock(held->mutex);
        held->ports.push_back(static_cast<TcpServerClientThreadParams*>(params)->port);
    }
    held->entered.add("session", 0);
    held->keep_reading(core, client);
}

// Threaded or not, first form.
class TcpServerFirstFormTest : public TcpServerTest, public ::testing::WithParamInterface<bool> {
protected:
    // The test parameter chooses threaded or inline callbacks. With no user data, the callback
    // records into the fixture's inbox. Each call builds a fresh first-form loop thread.
    void start_server(TcpServerClientProc callback = net_test::record_message, void* user_data = nullptr)
    {
        server.threaded_client_callback(GetParam());
        server.set_client_proc(callback, user_data ? user_data : &inbox);
        loop.reset(new ServerThread(server, ServerThread::first_form));
        ASSERT_TRUE(loop->start());
    }

    // The orderly shutdown every test here expects: the stop message is accepted, the loop returns
    // 0, the server is no longer running, and stop() returns 1.
    void stop_server()
    {
        EXPECT_EQ(server.send_stop_message(), 1);
        EXPECT_EQ(loop->join(), 0);
        EXPECT_FALSE(server.is_running());
        EXPECT_EQ(server.stop(), 1);
    }

    // Declared before loop, so loop is destroyed first, while the server it refers to still
    // exists.
    TcpServer server;
    std::unique_ptr<ServerThread> loop;
};

// A client that half-closes without sending anything gets no callback and is closed by the server.
// The next client is still delivered, so only "after" is recorded.
TEST_P(TcpServerFirstFormTest, ClientClosingWithoutDataGetsNoCallbackAndIsReleased)
{
    start_server();
    int quiet = net_test::connect_client(loop->port());
    ASSERT_GE(quiet, 0);
    // SHUT_WR sends the end of stream, so the server's read returns 0 bytes.
    shutdown(quiet, SHUT_WR);
    EXPECT_TRUE(net_test::wait_closed(quiet));
    close(quiet);
    send_and_wait_closed(loop->port(), "after");
    ASSERT_TRUE(inbox.wait_size(1));
    stop_server();
    EXPECT_EQ(inbox.messages, std::vector<std::string>{"after"});
    expect_nothing_left();
}

// A connected client that never sends does not block later clients, even inline, and does not
// block the stop.
TEST_P(TcpServerFirstFormTest, SilentClientDoesNotHoldUpOthersNorTheStop)
{
    start_server();
    int silent = net_test::connect_client(loop->port());
    ASSERT_GE(silent, 0);
    send_and_wait_closed(loop->port(), "ping");
    send_and_wait_closed(loop->port(), "pong");
    ASSERT_TRUE(inbox.wait_size(2));
    stop_server();
    EXPECT_TRUE(net_test::wait_closed(silent)); // released when the loop ended
    close(silent);
    // Compared as a multiset because threaded callbacks may record in either order.
    std::multiset<std::string> got(inbox.messages.begin(), inbox.messages.end());
    EXPECT_EQ(got, (std::multiset<std::string>{"ping", "pong"}));
    expect_nothing_left();
}

// Inline, the loop itself is inside the one callback; threaded, every
// client has its callback.
TEST_P(TcpServerFirstFormTest, StopWakesCallbacksMidRead)
{
    HeldClients held;
    start_server(hold_message_client, &held);
    // Inline, the loop is stuck inside the first callback, so 1 of the 3 clients is entered.
    // Threaded, all 3 are.
    size_t held_count = GetParam() ? 3 : 1;
    std::vector<int> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(net_test::connect_client(loop->port()));
        ASSERT_GE(clients.back(), 0);
        EXPECT_TRUE(net_test::send_all(clients.back(), "hold"));
    }
    ASSERT_TRUE(held.entered.wait_size(held_count));
    stop_server();
    EXPECT_EQ(held.entered.size(), held_count);
    // A 0 means the stop shut the client down. A -1 would mean the read waited out the timeout.
    EXPECT_EQ(held.last_reads, std::vector<int>(held_count, 0)); // woken, not timed out
    for (int fd : clients) {
        EXPECT_TRUE(net_test::wait_closed(fd));
        close(fd);
    }
    expect_nothing_left();
}

// Connections that send nothing pile up until kMaxWaitingClients is passed by one. The oldest is
// then dropped with a log line, and a new client is still served.
TEST_F(TcpServerTest, IdleClientsBeyondTheLimitAreDroppedOldestFirst)
{
    TcpServer server;
    server.set_client_proc(net_test::record_message, &inbox);
    ServerThread loop(server, ServerThread::first_form);
    ASSERT_TRUE(loop.start());
    const std::string accepted = "morva::SocketCore::accept_connection() - accept client socket";
    std::vector<int> idle;
    // The <= makes kMaxWaitingClients + 1 connections, one past the limit.
    for (int i = 0; i <= TcpServer::kMaxWaitingClients; ++i) {
        idle.push_back(net_test::connect_client(loop.port()));
        ASSERT_GE(idle.back(), 0);
        // One at a time, so that the accept order is the connect order.
        for (int spin = 0; spin < 10000 && capture.count(accepted) < idle.size(); ++spin)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Each connection must be accepted before the next is made, so idle[0] is surely the
        // oldest.
        ASSERT_EQ(capture.count(accepted), idle.size());
    }
    // Only the oldest is dropped now. The others close when the loop ends.
    EXPECT_TRUE(net_test::wait_closed(idle[0]));
    EXPECT_EQ(capture.count("released: too many clients without data."), 1u);
    send_and_wait_closed(loop.port(), "still served");
    EXPECT_EQ(inbox.size(), 1u);
    EXPECT_EQ(server.send_stop_message(), 1);
    EXPECT_EQ(loop.join(), 0);
    server.stop();
    for (int fd : idle) {
        EXPECT_TRUE(net_test::wait_closed(fd));
        close(fd);
    }
    expect_nothing_left();
}

// Suffixes test names with Inline or Threaded after the bool parameter.
INSTANTIATE_TEST_SUITE_P(Modes, TcpServerFirstFormTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Threaded") : std::string("Inline");
                         });

// With no client ever connected, each form's loop is blocked in accept. The stop message must
// still wake it, and once it ends a second stop message is refused.
TEST_F(TcpServerTest, StopEndsLoopsBlockedInAccept)
{
    for (auto form : {ServerThread::first_form, ServerThread::second_form}) {
        TcpServer server;
        server.threaded_client_callback(true);
        ServerThread loop(server, form);
        ASSERT_TRUE(loop.start());
        EXPECT_EQ(server.send_stop_message(), 1);
        EXPECT_EQ(loop.join(), 0);
        EXPECT_FALSE(server.is_running());
        EXPECT_EQ(net_test::connect_client(loop.port()), -1);
        EXPECT_EQ(server.send_stop_message(), 0);
        EXPECT_EQ(server.stop(), 1);
    }
    expect_nothing_left();
}

// A session callback that only records, so the test can show it is never reached.
void record_session(SocketCore*, Socket*, void*, void* user) { static_cast<Inbox*>(user)->add("session", 0); }

// Second form with threaded callbacks off: each of the 3 connections is accepted and logged, then
// closed, and the session callback runs 0 times.
TEST_F(TcpServerTest, SecondFormWithoutThreadsAcceptsButCallsNothing)
{
    TcpServer server;
    server.set_client_proc_v2(record_session, &inbox);
    ServerThread loop(server, ServerThread::second_form);
    ASSERT_TRUE(loop.start());
    for (int i = 0; i < 3; ++i)
        send_and_wait_closed(loop.port(), "hello");
    EXPECT_EQ(capture.count("morva::SocketCore::accept_connection() - accept client socket"), 3u);
    EXPECT_EQ(server.send_stop_message(), 1);
    EXPECT_EQ(loop.join(), 0);
    server.stop();
    EXPECT_EQ(inbox.size(), 0u);
    expect_nothing_left();
}

TEST_F(TcpServerTest, SecondFormRefusesThe129thConcurrentConnection)
{
    HeldClients held;
    {
        TcpServer server;
        server.threaded_client_callback(true);
        server.set_client_proc_v2(hold_session_client, &held);
        ServerThread loop(server, ServerThread::second_form);
        ASSERT_TRUE(loop.start());

        std::vector<int> clients;
        // One at a time, so that the short accept queue never overflows.
        for (int i = 0; i < TcpServer::kMaxClientThreads; ++i) {
            clients.push_back(net_test::connect_client(loop.port()));
            ASSERT_GE(clients.back(), 0);
            // Waiting for callback i+1 before the next connect keeps one connection in flight at a
            // time.
            ASSERT_TRUE(held.entered.wait_size(static_cast<size_t>(i) + 1));
        }
        EXPECT_EQ(capture.count(kRefusedLine), 0u);

        // The kernel accepts the 129th connection, so connect succeeds. The server then closes it,
        // logs the refusal once, and starts no callback, so the count stays 128.
        int refused = net_test::connect_client(loop.port());
        ASSERT_GE(refused, 0);
        EXPECT_TRUE(net_test::wait_closed(refused));
        close(refused);
        EXPECT_EQ(capture.count(kRefusedLine), 1u);
        EXPECT_EQ(held.entered.size(), static_cast<size_t>(TcpServer::kMaxClientThreads));

        // Every callback is mid-read: the stop must still be prompt.
        EXPECT_EQ(server.send_stop_message(), 1);
        EXPECT_EQ(loop.join(), 0);
        for (int fd : clients) {
            EXPECT_TRUE(net_test::wait_closed(fd));
            close(fd);
        }
        // No stop(): the destructor joins the threads before the core goes.
    }
    // All 128 callbacks saw 0, so the destructor woke each one instead of letting it time out.
    EXPECT_EQ(held.last_reads, std::vector<int>(TcpServer::kMaxClientThreads, 0));
    for (unsigned short port : held.ports)
        EXPECT_NE(port, 0);
    expect_nothing_left();
}

// ---- Load ------------------------------------------------------------------

constexpr int kLoadClients = 200;
// Connections each load client makes in turn.
constexpr int kLoadConnections = 100;
// Retries of one refused connection before deliver() gives up.
constexpr int kMaxAttempts = 2000;

// Unique per client and connection: client 3, connection 17 gives "c3-17;". The ';' tells
// echo_session where the message ends.
std::string load_message(int client, int connection)
{
    return "c" + std::to_string(client) + "-" + std::to_string(connection) + ";";
}

// Second form: the callback reads up to ';' itself and acknowledges.
void echo_session(SocketCore* core, Socket* client, void*, void* user)
{
    // The timeout makes a client that never finishes its message end the callback silently, with
    // nothing recorded or acknowledged.
    net_test::set_timeouts(client->fd, net_test::kIoTimeoutSeconds);
    std::string message;
    unsigned char buf[64];
    while (message.empty() || message.back() != ';') {
        int n = core->receive_socket(client, buf, sizeof(buf));
        if (n <= 0)
            return;
        message.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    // Length is size + 1, the same convention as first-form callbacks, so both forms fill the
    // inbox alike.
    static_cast<Inbox*>(user)->add(message, static_cast<int>(message.size()) + 1);
    unsigned char ack = 'K';
    core->send_socket(client, &ack, 1);
}

// One connection of a load client. The first form closes the connection
// once it has the message; the second acknowledges it first. A connection
// refused for want of a free thread slot is closed unacknowledged: retry.
bool deliver(unsigned short port, const std::string& message, bool wants_ack, int* refusals)
{
    // A failed connect, or a server that does not close in time, fails the delivery. In the first
    // form, success means the data was sent and nothing came back. In the second, success is the
    // 'K'.
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        int fd = net_test::connect_client(port);
        if (fd < 0)
            return false;
        bool sent = net_test::send_all(fd, message);
        bool closed = false;
        std::string reply = net_test::read_until_closed(fd, &closed);
        close(fd);
        if (!closed)
            return false;
        if (!wants_ack)
            return sent && reply.empty();
        if (reply == "K")
            return true;
        // No 'K' before the close means the connection was refused at the thread cap. It is
        // counted, then retried after 1 ms.
        ++*refusals;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool starts_with(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Checks only the shape, 31 characters: each 'd' must be a digit and every other character must
// match exactly.
bool is_stamp(const std::string& line)
{
    // "YYYY:MM:DD@hh:mm:ss(nnnnnnnnnn)"
    const std::string shape = "dddd:dd:dd@dd:dd:dd(dddddddddd)";
    if (line.size() < shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        bool ok = shape[i] == 'd' ? isdigit(static_cast<unsigned char>(line[i])) != 0 : line[i] == shape[i];
        if (!ok)
            return false;
    }
    return true;
}

// Accepts 'c', digits, one '-', digits and ';', the form load_message() writes. The shortest such
// text, "c0-0;", has 5 characters.
bool is_load_message(const std::string& text)
{
    size_t dash = text.find('-');
    if (text.size() < 5 || text[0] != 'c' || text.back() != ';' || dash == std::string::npos)
        return false;
    for (size_t i = 1; i + 1 < text.size(); ++i)
        if (i != dash && !isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// A whole entry: stamp, marker, one of the net layer's texts; a received
// buffer is exactly one load message.
bool is_whole_entry(const std::string& line)
{
    if (!is_stamp(line))
        return false;
    // 31 is the stamp's length. What follows must be " <", any single marker character, then "> ".
    std::string rest = line.substr(31);
    if (rest.size() < 5 || rest.compare(0, 2, " <") != 0 || rest.compare(3, 2, "> ") != 0)
        return false;
    std::string text = rest.substr(5);
    if (!starts_with(text, "morva::SocketCore::") && !starts_with(text, "morva::TcpServer::"))
        return false;
    size_t buffer = text.find(" - buffer: ");
    // A receive_socket() line must carry exactly one load message after the 11-character " -
    // buffer: ", so two messages merged or cut in one read fail here.
    if (starts_with(text, "morva::SocketCore::receive_socket()"))
        return buffer != std::string::npos && is_load_message(text.substr(buffer + 11));
    // Every other line must be a single line ending in '.'.
    return text.find('\n') == std::string::npos && text.back() == '.';
}

void expect_log_whole(const LogCapture& capture)
{
    std::vector<std::string> lines = capture.raw();
    int bad = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Entries are numbered as written: serialised, none lost or doubled.
        bool numbered = is_stamp(lines[i]) && std::stol(lines[i].substr(20, 10)) == static_cast<long>(i + 1);
        if (!numbered || !is_whole_entry(lines[i])) {
            // Every bad line is counted, but only the first five are reported.
            if (++bad <= 5)
                ADD_FAILURE() << "torn or foreign log entry " << i << ": " << lines[i];
        }
    }
    EXPECT_EQ(bad, 0);
    std::ifstream file(capture.log_path());
    std::string line;
    size_t n = 0;
    while (std::getline(file, line)) {
        // The log file must repeat the captured lines in order. Differences are reported only
        // while the shared count of bad lines is five or below.
        if (n < lines.size() && line != lines[n] && ++bad <= 5)
            ADD_FAILURE() << "log file line " << n << " differs: " << line;
        ++n;
    }
    EXPECT_EQ(n, lines.size());
}

class TcpServerLoadTest : public TcpServerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TcpServerLoadTest, ManyClientsEachMessageDeliveredOnceNothingLeft)
{
    bool second_form = GetParam();
    TcpServer server;
    server.threaded_client_callback(true);
    if (second_form)
        server.set_client_proc_v2(echo_session, &inbox);
    else
        server.set_client_proc(net_test::record_message, &inbox);
    ServerThread loop(server, second_form ? ServerThread::second_form : ServerThread::first_form);
    ASSERT_TRUE(loop.start());
    // The first form cannot tell a client that it was refused for want of a
    // thread: keep its clients, each with at most a closing thread beside
    // its live one, within the cap.
    const int client_count = second_form ? kLoadClients : TcpServer::kMaxClientThreads / 2;

    // Atomic because every client thread adds to them.
    std::atomic<int> failures{0};
    std::atomic<int> refusals{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < client_count; ++c) {
        clients.emplace_back([&, c] {
            int refused = 0;
            for (int i = 0; i < kLoadConnections; ++i)
                if (!deliver(loop.port(), load_message(c, i), second_form, &refused))
                    ++failures;
            refusals += refused;
        });
    }
    for (std::thread& t : clients)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    // Waits for all the messages: 64 × 100 = 6400 in the first form, 200 × 100 = 20000 in the
    // second.
    ASSERT_TRUE(inbox.wait_size(static_cast<size_t>(client_count * kLoadConnections)));
    EXPECT_EQ(server.send_stop_message(), 1);
    EXPECT_EQ(loop.join(), 0);
    EXPECT_EQ(server.stop(), 1);

    std::vector<std::string> got = inbox.messages;
    std::sort(got.begin(), got.end());
    std::vector<std::string> expected;
    for (int c = 0; c < client_count; ++c)
        for (int i = 0; i < kLoadConnections; ++i)
            expected.push_back(load_message(c, i));
    std::sort(expected.begin(), expected.end());
    // Both lists are sorted, so equality means each message arrived exactly once, in any order.
    EXPECT_TRUE(got == expected) << "delivered " << got.size() << " of " << expected.size();
    RecordProperty("refused_connections", refusals.load());
    // Each retry deliver() counted matches one refusal line. The first form never counts refusals,
    // so there it must log none.
    EXPECT_EQ(capture.count(kRefusedLine), static_cast<size_t>(refusals.load()));
    expect_log_whole(capture);
    expect_nothing_left();
}

// Suffixes test names with FirstForm or SecondForm after the bool parameter.
INSTANTIATE_TEST_SUITE_P(Forms, TcpServerLoadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("SecondForm") : std::string("FirstForm");
                         });

} // namespace

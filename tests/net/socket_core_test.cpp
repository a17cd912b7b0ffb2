// SPDX-License-Identifier: MIT
#include <morva/net/socket_core.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "net_helpers.h"
#include "support/log_capture.h"
#include "support/proc_maps.h"

using namespace morva;
using morva_test::LogCapture;

namespace {

// Each test gets a started core and a log capture. capture is declared first, so it is built
// before core and destroyed after it.
class SocketCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opens the log file now so that descriptor counts stay put.
        LogMgr::get()->get_default_log()->_open();
        // The start and stop test builds its own core, so this started one does not change its
        // counts.
        core.start();
    }

    // This asks the kernel for the setting directly. It does not rely on anything SocketCore
    // reports.
    int get_int_option(Socket* s, int level, int name)
    {
        int value = -1;
        socklen_t len = sizeof(value);
        getsockopt(s->fd, level, name, &value, &len);
        return value;
    }

    // A connected pair: `server_side` accepted from `listening`.
    void connect_pair(Socket** listening, Socket** client, Socket** server_side)
    {
        *listening = core.create_tcp_server_socket(0);
        // A fatal assertion here returns from this helper only. The calling test carries on after
        // it.
        ASSERT_NE(*listening, nullptr);
        *client = core.create_socket(SOCKET_TYPE_STREAM, SOCKET_PROTOCOL_TCP);
        // The listener was created on port 0, so the kernel chose the port. local_addr.port holds
        // the port it chose.
        SockAddr to("127.0.0.1", (*listening)->local_addr.port);
        // connect_socket returns 1 on success and 0 on failure.
        ASSERT_EQ(core.connect_socket(*client, &to), 1);
        *server_side = core.accept_connection(*listening);
        ASSERT_NE(*server_side, nullptr);
        // These timeouts bound the blocking reads and writes the test performs later on the pair.
        net_test::set_timeouts((*server_side)->fd, net_test::kIoTimeoutSeconds);
        net_test::set_timeouts((*client)->fd, net_test::kIoTimeoutSeconds);
    }

    LogCapture capture;
    SocketCore core;
};

TEST_F(SocketCoreTest, StartAndStopReportTheStartedFlag)
{
    SocketCore fresh;
    // stop() returns 1 only when the core was started. Stopping a fresh or already stopped core
    // gives 0.
    EXPECT_EQ(fresh.stop(), 0);
    EXPECT_EQ(fresh.start(), 1);
    EXPECT_TRUE(fresh.is_started());
    EXPECT_EQ(fresh.stop(), 1);
    EXPECT_EQ(fresh.stop(), 0);
}

// type and protocol are the values given to SocketCore. The native fields are what the kernel
// reports for the socket it made.
struct CreateCase {
    int type;
    int protocol;
    int native_type;
    int native_protocol;
};

class SocketCoreCreateTest : public SocketCoreTest, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(SocketCoreCreateTest, MapsTypeAndProtocolAndKeepsTheGivenValues)
{
    const CreateCase& c = GetParam();
    Socket* s =
        core.create_socket(static_cast<SOCKET_TYPE>(c.type), static_cast<SOCKET_PROTOCOL>(c.protocol));
    ASSERT_NE(s, nullptr);
    EXPECT_GT(s->fd, 0);
    EXPECT_EQ(s->type, c.type);
    EXPECT_EQ(s->protocol, c.protocol);
    EXPECT_STREQ(s->local_addr.addr, "localhost");
    EXPECT_EQ(s->local_addr.port, 0);
    EXPECT_STREQ(s->remote_addr.addr, "");
    EXPECT_EQ(get_int_option(s, SOL_SOCKET, SO_TYPE), c.native_type);
    EXPECT_EQ(get_int_option(s, SOL_SOCKET, SO_PROTOCOL), c.native_protocol);
    // The log line names the new descriptor. This is why the test builds the line from s->fd.
    EXPECT_TRUE(capture.contains("morva::SocketCore::create_socket() - socket " + std::to_string(s->fd) +
                                 ": creation ok."));
    EXPECT_EQ(core.kill_socket(s), 1);
}

// The rows map 1/1 to a TCP stream and 3/3 to a UDP datagram. The values 7/9 and 0/0 also give a
// TCP stream, while the Socket keeps the numbers it was given.
INSTANTIATE_TEST_SUITE_P(Table, SocketCoreCreateTest,
                         ::testing::Values(CreateCase{1, 1, SOCK_STREAM, IPPROTO_TCP},
                                           CreateCase{3, 3, SOCK_DGRAM, IPPROTO_UDP},
                                           CreateCase{7, 9, SOCK_STREAM, IPPROTO_TCP},
                                           CreateCase{0, 0, SOCK_STREAM, IPPROTO_TCP}));

// A null pointer, a zero or negative length, or a zero port returns 0 (or nullptr) and writes no
// log line. A default Socket has descriptor 0, which counts as closed. set_socket_option returns
// nothing, so only the empty log checks it.
TEST_F(SocketCoreTest, NullArgumentsGiveTheFailureResult)
{
    Socket s;
    SockAddr a("127.0.0.1", 1);
    unsigned char data[4] = {1, 2, 3, 4};
    EXPECT_EQ(core.close_socket(nullptr), 0);
    EXPECT_EQ(core.shutdown_socket(nullptr), 0);
    EXPECT_EQ(core.shutdown_socket(&s), 0); // descriptor 0: closed
    EXPECT_EQ(core.kill_socket(nullptr), 0);
    EXPECT_EQ(core.bind_socket(nullptr, &a), 0);
    EXPECT_EQ(core.bind_socket(&s, nullptr), 0);
    EXPECT_EQ(core.listen_socket(nullptr, 1), 0);
    EXPECT_EQ(core.accept_connection(nullptr), nullptr);
    EXPECT_EQ(core.connect_socket(nullptr, "127.0.0.1", 1), 0);
    EXPECT_EQ(core.connect_socket(&s, static_cast<const char*>(nullptr), 1), 0);
    EXPECT_EQ(core.connect_socket(nullptr, &a), 0);
    EXPECT_EQ(core.connect_socket(&s, static_cast<SockAddr*>(nullptr)), 0);
    EXPECT_EQ(core.close_connection(nullptr), 0);
    EXPECT_EQ(core.send_socket(nullptr, data, 4), 0);
    EXPECT_EQ(core.send_socket(&s, nullptr, 4), 0);
    EXPECT_EQ(core.send_socket(&s, data, 0), 0);
    EXPECT_EQ(core.send_socket(&s, data, -5), 0);
    EXPECT_EQ(core.receive_socket_get_data_len(nullptr), 0);
    EXPECT_EQ(core.receive_socket(nullptr, data, 4), 0);
    EXPECT_EQ(core.receive_socket(&s, nullptr, 4), 0);
    EXPECT_EQ(core.receive_socket(&s, data, 0), 0);
    EXPECT_EQ(core.receive_socket(&s, data, -1), 0);
    EXPECT_EQ(core.send_udp(nullptr, "127.0.0.1", 1, data, 4), 0);
    EXPECT_EQ(core.send_udp(&s, nullptr, 1, data, 4), 0);
    EXPECT_EQ(core.send_udp(&s, "127.0.0.1", 0, data, 4), 0);
    EXPECT_EQ(core.send_udp(&s, "127.0.0.1", 1, nullptr, 4), 0);
    EXPECT_EQ(core.send_udp(&s, "127.0.0.1", 1, data, 0), 0);
    EXPECT_EQ(core.receive_udp(nullptr, &a, data, 4), 0);
    EXPECT_EQ(core.receive_udp(&s, &a, nullptr, 4), 0);
    EXPECT_EQ(core.receive_udp(&s, &a, data, 0), 0);
    core.set_socket_option(nullptr, SOCKET_OPTION_REUSEADDR);
    EXPECT_TRUE(capture.texts().empty());
}

// A closed socket holds descriptor 0; nothing done to it may reach the
// process's standard input.
TEST_F(SocketCoreTest, ClosedSocketLeavesDescriptorZeroAlone)
{
    // If standard input is closed, open() returns the lowest free descriptor, 0. Pointing 0 at
    // /dev/null means the final checks can see whether SocketCore closed it.
    if (fcntl(0, F_GETFD) == -1) {
        ASSERT_EQ(open("/dev/null", O_RDONLY), 0);
    }
    Socket* s = core.create_socket(SOCKET_TYPE_STREAM, SOCKET_PROTOCOL_TCP);
    ASSERT_NE(s, nullptr);
    int fd = s->fd;
    // Closing sets fd to 0. A second close still returns 1, but it writes no second log line.
    EXPECT_EQ(core.close_connection(s), 1);
    EXPECT_EQ(s->fd, 0);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(core.close_connection(s), 1);
    EXPECT_EQ(core.close_socket(s), 1);
    unsigned char data[3] = {'a', 'b', 'c'};
    // A closed socket makes send and receive return -1, not the 0 that null arguments give.
    EXPECT_EQ(core.send_socket(s, data, 3), -1);
    EXPECT_EQ(core.receive_socket(s, data, 3), -1);
    EXPECT_EQ(core.receive_socket_get_data_len(s), -1);
    EXPECT_NE(fcntl(0, F_GETFD), -1);
    EXPECT_EQ(
        capture.count("morva::SocketCore::close_connection() - socket " + std::to_string(fd) + " closed ok."),
        1u);
    // Only one "closed ok." line exists, so the repeated close_connection and close_socket logged
    // nothing.
    EXPECT_EQ(capture.count("closed ok."), 1u);
    EXPECT_EQ(core.kill_socket(s), 1);
    EXPECT_NE(fcntl(0, F_GETFD), -1);
}

// The overrides record the order of calls. This shows kill_socket reaches them through virtual
// dispatch.
class CountingCore : public SocketCore {
public:
    int shutdown_socket(Socket* s) override
    {
        order += "s";
        return SocketCore::shutdown_socket(s);
    }
    int close_socket(Socket* s) override
    {
        order += "c";
        return SocketCore::close_socket(s);
    }
    std::string order;
};

TEST_F(SocketCoreTest, KillSocketGoesThroughTheVirtualShutdownAndClose)
{
    CountingCore counting;
    int before = morva_test::count_open_fds();
    Socket* s = counting.create_socket(SOCKET_TYPE_STREAM, SOCKET_PROTOCOL_TCP);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(counting.kill_socket(s), 1);
    EXPECT_EQ(counting.order, "sc");
    // The descriptor count returning to its earlier value shows that kill_socket released the
    // descriptor.
    EXPECT_EQ(morva_test::count_open_fds(), before);
}

TEST_F(SocketCoreTest, TcpRoundTripPeeksThenReadsAndLogsExactlyTheBytes)
{
    Socket *listening = nullptr, *client = nullptr, *server_side = nullptr;
    connect_pair(&listening, &client, &server_side);
    unsigned short port = listening->local_addr.port;
    EXPECT_NE(port, 0);
    EXPECT_TRUE(capture.contains("morva::SocketCore::listen_socket() - listen on port " +
                                 std::to_string(port) + " ok."));
    EXPECT_TRUE(capture.contains("morva::SocketCore::create_tcp_server_socket() - listening on port " +
                                 std::to_string(port) + " ok."));
    EXPECT_TRUE(capture.contains(
        "morva::SocketCore::connect_socket() - socket connection to server 127.0.0.1 on port " +
        std::to_string(port) + " ok."));
    EXPECT_TRUE(capture.contains("morva::SocketCore::accept_connection() - accept client socket " +
                                 std::to_string(server_side->fd) + " on port " + std::to_string(port) +
                                 " ok."));

    unsigned char hello[3] = {'a', 'b', 'c'};
    EXPECT_EQ(core.send_socket(client, hello, 3), 3);
    // get_data_len peeks without consuming. The second call still sees all 3 bytes, and
    // receive_socket then reads them.
    EXPECT_EQ(core.receive_socket_get_data_len(server_side), 3);
    EXPECT_EQ(core.receive_socket_get_data_len(server_side), 3);
    // No terminator after the data: the log line must stop at the bytes read.
    unsigned char* buf = new unsigned char[3];
    EXPECT_EQ(core.receive_socket(server_side, buf, 3), 3);
    EXPECT_EQ(memcmp(buf, "abc", 3), 0);
    delete[] buf;
    std::string expected = "morva::SocketCore::receive_socket() - received 3 bytes on socket " +
                           std::to_string(server_side->fd) + " - buffer: abc";
    // An exact match is required here, not contains. Any stray bytes after "abc" in the log line
    // would fail it.
    bool exact = false;
    for (const std::string& t : capture.texts())
        exact = exact || t == expected;
    EXPECT_TRUE(exact);

    // The peer going away costs a failed send, not a SIGPIPE.
    core.kill_socket(client);
    // After the peer closes in an orderly way, the peek reports 0 bytes.
    EXPECT_EQ(core.receive_socket_get_data_len(server_side), 0);
    unsigned char reply[1024] = {};
    int last = 0;
    // Sends after the peer closed can keep succeeding until its reset arrives. The loop retries
    // for up to 5 s (500 tries of 10 ms) until a send returns -1.
    for (int i = 0; i < 500 && last >= 0; ++i) {
        last = core.send_socket(server_side, reply, sizeof(reply));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(last, -1);
    core.kill_socket(server_side);
    core.kill_socket(listening);
}

TEST_F(SocketCoreTest, ConnectResolvesTheLoopbackName)
{
    Socket* listening = core.create_tcp_server_socket(0);
    ASSERT_NE(listening, nullptr);
    Socket* client = core.create_socket(SOCKET_TYPE_STREAM, SOCKET_PROTOCOL_TCP);
    EXPECT_EQ(core.connect_socket(client, "localhost", listening->local_addr.port), 1);
    // remote_addr keeps the name as given, not the address it resolved to.
    EXPECT_STREQ(client->remote_addr.addr, "localhost");
    core.kill_socket(client);
    core.kill_socket(listening);
}

TEST_F(SocketCoreTest, ConnectFailuresAreReported)
{
    // The port came from free_port, so nothing listens on it and the connection is refused. The
    // .invalid name fails during lookup. Both paths return 0 and log the same "failed." line.
    unsigned short closed_port = net_test::free_port();
    const char* hosts[] = {"127.0.0.1", "no-such-host.invalid"};
    for (const char* host : hosts) {
        Socket* s = core.create_socket(SOCKET_TYPE_STREAM, SOCKET_PROTOCOL_TCP);
        EXPECT_EQ(core.connect_socket(s, host, closed_port), 0) << host;
        EXPECT_TRUE(capture.contains(
            std::string("morva::SocketCore::connect_socket() - socket connection to server ") + host +
            " on port " + std::to_string(closed_port) + " failed."))
            << host;
        core.kill_socket(s);
    }
}

TEST_F(SocketCoreTest, SecondServerOnABusyPortFailsAndLeaksNothing)
{
    Socket* first = core.create_tcp_server_socket(0);
    ASSERT_NE(first, nullptr);
    unsigned short port = first->local_addr.port;
    int before = morva_test::count_open_fds();
    // The bind fails, so no server is returned. The unchanged descriptor count shows the new
    // socket was closed. The bind failure is logged exactly once.
    EXPECT_EQ(core.create_tcp_server_socket(port), nullptr);
    EXPECT_EQ(morva_test::count_open_fds(), before);
    EXPECT_EQ(capture.count(" to port " + std::to_string(port) + " failed."), 1u);
    EXPECT_TRUE(
        capture.contains("morva::SocketCore::create_tcp_server_socket() - create server socket on port [" +
                         std::to_string(port) + "] failed."));
    core.kill_socket(first);
}

TEST_F(SocketCoreTest, UdpDatagramCarriesTheSendersAddress)
{
    Socket* server = nullptr;
    // Up to five free ports are tried, in case another process takes one between free_port and the
    // bind.
    for (int attempt = 0; attempt < 5 && !server; ++attempt)
        server = core.create_udp_server_socket(net_test::free_port(SOCK_DGRAM));
    ASSERT_NE(server, nullptr);
    unsigned short port = server->local_addr.port;
    EXPECT_TRUE(capture.contains("morva::SocketCore::create_udp_server_socket() - bind server socket [" +
                                 std::to_string(server->fd) + "] to port [" + std::to_string(port) +
                                 "] ok."));
    net_test::set_timeouts(server->fd, net_test::kIoTimeoutSeconds);
    Socket* sender = core.create_socket(SOCKET_TYPE_DGRAM, SOCKET_PROTOCOL_UDP);
    ASSERT_NE(sender, nullptr);

    unsigned char hello[5] = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(core.send_udp(sender, "127.0.0.1", port, hello, 5), 5);
    EXPECT_TRUE(capture.contains("morva::SocketCore::send_udp() - sent 5 bytes on socket " +
                                 std::to_string(sender->fd) + "."));
    // from is filled with stale text first. This proves receive_udp overwrites both the address
    // and the port.
    SockAddr from("stale text", 1);
    unsigned char got[64] = {};
    EXPECT_EQ(core.receive_udp(server, &from, got, sizeof(got)), 5);
    EXPECT_EQ(memcmp(got, "hello", 5), 0);
    EXPECT_STREQ(from.addr, "127.0.0.1");
    // The sender was never bound, so its port is the one the kernel assigned at the first send.
    EXPECT_EQ(from.port, net_test::local_port(sender->fd));
    EXPECT_TRUE(capture.contains("morva::SocketCore::receive_udp() - socket " + std::to_string(server->fd) +
                                 " - received 5 bytes from 127.0.0.1."));

    EXPECT_EQ(core.send_udp(sender, "localhost", port, hello, 3), 3);
    // A null address is allowed. The log line then leaves out the "from" part.
    EXPECT_EQ(core.receive_udp(server, nullptr, got, sizeof(got)), 3);
    EXPECT_TRUE(capture.contains("morva::SocketCore::receive_udp() - socket " + std::to_string(server->fd) +
                                 " - received 3 bytes."));

    // A host that cannot be resolved gives -1, not the 0 used for bad arguments.
    EXPECT_EQ(core.send_udp(sender, "no-such-host.invalid", port, hello, 5), -1);
    core.kill_socket(sender);
    core.kill_socket(server);
}

TEST_F(SocketCoreTest, OptionsTakeEffect)
{
    Socket* tcp = core.create_socket(SOCKET_TYPE_STREAM, SOCKET_PROTOCOL_TCP);
    Socket* udp = core.create_socket(SOCKET_TYPE_DGRAM, SOCKET_PROTOCOL_UDP);
    core.set_socket_option(tcp, SOCKET_OPTION_REUSEADDR);
    core.set_socket_option(tcp, SOCKET_OPTION_TCPNODELAY);
    core.set_socket_option(udp, SOCKET_OPTION_BROADCAST);
    core.set_socket_option(tcp, SOCKET_OPTION_NONBLOCKING);
    EXPECT_EQ(get_int_option(tcp, SOL_SOCKET, SO_REUSEADDR), 1);
    EXPECT_EQ(get_int_option(tcp, IPPROTO_TCP, TCP_NODELAY), 1);
    EXPECT_EQ(get_int_option(udp, SOL_SOCKET, SO_BROADCAST), 1);
    EXPECT_NE(fcntl(tcp->fd, F_GETFL) & O_NONBLOCK, 0);
    // Options that are set successfully log nothing. Only the two creation lines remain.
    EXPECT_TRUE(capture.texts().size() == 2u); // the two creation lines
    core.kill_socket(tcp);
    core.kill_socket(udp);
}

struct OptionFailure {
    int option;
    // The entry is a printf format, and its %d receives the descriptor.
    const char* entry; // marker and text; empty: no line at all
};

class SocketCoreOptionFailureTest : public SocketCoreTest,
                                    public ::testing::WithParamInterface<OptionFailure> {};

TEST_P(SocketCoreOptionFailureTest, FailuresAreLoggedAtTheirLevel)
{
    // Not a socket: every option fails.
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GT(fd, 0);
    // setsockopt on a descriptor that is not a socket fails, so every option takes its failure
    // path.
    Socket s(fd, SOCKET_TYPE_STREAM, SOCKET_PROTOCOL_TCP);
    core.set_socket_option(&s, static_cast<SOCKET_OPTION>(GetParam().option));
    char expected[256];
    // An empty format produces an empty string. That is the case checked as "no entry at all".
    snprintf(expected, sizeof(expected), GetParam().entry, fd);
    std::vector<std::string> entries = capture.entries();
    if (expected[0] == '\0') {
        EXPECT_TRUE(entries.empty());
    } else {
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0], expected);
    }
    close(fd);
}

// Failures with options 1 and 2 are logged with the <o> marker, and with 4 with <*>. Option 3 logs
// nothing. Option 9 is reported as unknown, with the number shown in the text.
INSTANTIATE_TEST_SUITE_P(
    Table, SocketCoreOptionFailureTest,
    ::testing::Values(
        OptionFailure{1,
                      " <o> morva::SocketCore::set_socket_option() - socket %d - unable to set socket option "
                      "SOCKET_OPTION_REUSEADDR."},
        OptionFailure{2,
                      " <o> morva::SocketCore::set_socket_option() - socket %d - unable to set socket option "
                      "SOCKET_OPTION_TCPNODELAY."},
        OptionFailure{4,
                      " <*> morva::SocketCore::set_socket_option() - socket %d - unable to set socket option "
                      "SOCKET_OPTION_BROADCAST."},
        OptionFailure{3, ""},
        OptionFailure{9, " <*> morva::SocketCore::set_socket_option() - socket %d - unknown option (9)."}));

} // namespace

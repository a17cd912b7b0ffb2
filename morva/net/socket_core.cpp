// SPDX-License-Identifier: MIT
#include <morva/net/socket_core.h>

#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <string>

namespace morva {

namespace {

// The peek asks for one byte less than the buffer holds, so receive_socket_get_data_len never
// reports more than 1023.
constexpr int kPeekScratchSize = 1024;
// This value is handed to listen for every TCP server socket; the kernel may lower it.
constexpr int kServerBacklog = 128;

// Any value outside the enum maps to a stream socket.
int native_type(SOCKET_TYPE type)
{
    switch (type) {
    case SOCKET_TYPE_RAW:
        return SOCK_RAW;
    case SOCKET_TYPE_DGRAM:
        return SOCK_DGRAM;
    default:
        return SOCK_STREAM;
    }
}

// Unknown values map to TCP. Type and protocol are mapped independently, so a mismatched pair such
// as datagram with TCP makes socket() fail in create_socket.
int native_protocol(SOCKET_PROTOCOL protocol)
{
    switch (protocol) {
    case SOCKET_PROTOCOL_RAW:
        return IPPROTO_RAW;
    case SOCKET_PROTOCOL_UDP:
        return IPPROTO_UDP;
    default:
        return IPPROTO_TCP;
    }
}

// First IPv4 address of `host`. getaddrinfo rather than gethostbyname:
// the server's threads may resolve names at the same time.
bool resolve_ipv4(const char* host, unsigned short port, sockaddr_in* out)
{
    // The zeroed hints leave the socket type open, so the list may hold one entry per type. Only
    // the first entry is read, and only for its address.
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    // The length check makes sure the copy below never reads past what getaddrinfo returned.
    bool ok = found->ai_family == AF_INET && found->ai_addrlen >= sizeof(sockaddr_in);
    if (ok) {
        memcpy(out, found->ai_addr, sizeof(sockaddr_in));
        // The lookup passes no service, so the port in the copied address is 0 until it is set
        // here.
        out->sin_port = htons(port);
    }
    // This frees the whole list; out keeps its own copy of the address.
    freeaddrinfo(found);
    return ok;
}

// The port a bound socket really holds: differs from the one asked for
// when the host asked for port 0.
unsigned short bound_port(int fd, unsigned short requested)
{
    // If getsockname fails or reports a non-IPv4 family, the port that was asked for is returned
    // unchanged.
    sockaddr_in local;
    socklen_t len = sizeof(local);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET)
        return requested;
    return ntohs(local.sin_port);
}

// A closed socket holds 0, which names the process's standard input: calls
// on it get an invalid descriptor and fail as on any bad socket.
int live_fd(const Socket* s) { return s->fd > 0 ? s->fd : -1; }

// Client bytes reach the log only as a short excerpt with everything
// outside printable ASCII escaped, so that a peer cannot write control
// sequences or megabytes into it.
constexpr int kExcerptBytes = 64;

// For example, the bytes 'a', 0x0a, 'b' give "a\x0ab". A backslash is doubled, so escaped text
// cannot be confused with a raw backslash. A 100-byte input shows its first 64 bytes followed by
// "...".
std::string escaped_excerpt(const unsigned char* data, int size)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    const int shown = size < kExcerptBytes ? size : kExcerptBytes;
    for (int i = 0; i < shown; ++i) {
        const unsigned char c = data[i];
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            out += "\\x";
            // The high nibble comes first, then the low one, so 0x1b is written as "\x1b".
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    if (shown < size)
        out += "...";
    return out;
}

// This turns a boolean socket option on by passing the int 1. It returns true only when setsockopt
// succeeds.
bool set_int_option(int fd, int level, int name)
{
    int one = 1;
    return setsockopt(fd, level, name, &one, sizeof(one)) == 0;
}

} // namespace

// stop only clears the started flag, so sockets handed out by this object are not closed here.
SocketCore::~SocketCore() { SocketCore::stop(); }

// start and stop only toggle m_started. None of the socket calls below read it, so they work
// whether or not start was called.
int SocketCore::start()
{
    m_started = true;
    return 1;
}

// Returns 0 when the core was not started and 1 when this call stopped it.
int SocketCore::stop()
{
    if (!m_started)
        return 0;
    m_started = false;
    return 1;
}

// The caller owns the returned Socket and must release it with kill_socket. Every failure path
// logs and returns null.
Socket* SocketCore::create_socket(SOCKET_TYPE type, SOCKET_PROTOCOL protocol)
{
    int fd = socket(AF_INET, native_type(type), native_protocol(protocol));
    // If the allocation fails, the descriptor that was just created is closed so it does not stay
    // open without an owner.
    Socket* s = fd < 0 ? nullptr : new (std::nothrow) Socket(fd, type, protocol);
    if (!s) {
        if (fd >= 0)
            ::close(fd);
        log_line(LOG_LEVEL_ERROR, "morva::SocketCore::create_socket()", "socket creation failed.");
        return nullptr;
    }
    log_line(LOG_LEVEL_DEBUG, "morva::SocketCore::create_socket()", "socket %d: creation ok.", fd);
    return s;
}

// fd is reset to 0 even if it was already closed. A repeated call closes nothing more and still
// returns 1.
int SocketCore::close_socket(Socket* s)
{
    if (!s)
        return 0;
    if (s->fd > 0)
        ::close(s->fd);
    s->fd = 0;
    return 1;
}

// Shutting down both directions lets the peer see end of stream. The descriptor itself stays
// allocated until close_socket.
int SocketCore::shutdown_socket(Socket* s)
{
    if (!s || s->fd <= 0)
        return 0;
    shutdown(s->fd, SHUT_RDWR);
    return 1;
}

// Calls run in this order: shutdown, close, delete. Afterwards s is dangling, and any other
// pointer to this Socket must no longer be used.
int SocketCore::kill_socket(Socket* s)
{
    if (!s)
        return 0;
    shutdown_socket(s);
    close_socket(s);
    delete s;
    return 1;
}

// Only the port is taken from addr; its text is ignored and the socket is bound on every
// interface.
int SocketCore::bind_socket(Socket* s, SockAddr* addr)
{
    if (!s || !addr)
        return 0;
    sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(addr->port);
    if (bind(live_fd(s), reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        log_line(LOG_LEVEL_ERROR, "morva::SocketCore::bind_socket()", "bind socket %d to port %d failed.",
                 s->fd, addr->port);
        return 0;
    }
    // With port 0 the kernel picks a free port, and that port is what local_addr records, not the
    // 0 that was asked for.
    s->local_addr.port = bound_port(live_fd(s), addr->port);
    log_line(LOG_LEVEL_DEBUG, "morva::SocketCore::bind_socket()", "bind socket %d to port %d ok.", s->fd,
             s->local_addr.port);
    return 1;
}

int SocketCore::listen_socket(Socket* s, int backlog)
{
    if (!s)
        return 0;
    if (listen(live_fd(s), backlog) != 0) {
        log_line(LOG_LEVEL_ERROR, "morva::SocketCore::listen_socket()", "listen on port %d failed.",
                 s->local_addr.port);
        return 0;
    }
    log_line(LOG_LEVEL_DEBUG, "morva::SocketCore::listen_socket()", "listen on port %d ok.",
             s->local_addr.port);
    return 1;
}

// REUSEADDR has to be set before bind to take effect. If setting it fails, the failure is only
// logged and the server is still created.
Socket* SocketCore::create_tcp_server_socket(unsigned short port)
{
    Socket* s = create_socket(SOCKET_TYPE_STREAM, SOCKET_PROTOCOL_TCP);
    if (s) {
        set_socket_option(s, SOCKET_OPTION_REUSEADDR);
        SockAddr addr(nullptr, port);
        // The || operator short-circuits, so listen runs only after a successful bind. A failure
        // in either step destroys the socket.
        if (!bind_socket(s, &addr) || !listen_socket(s, kServerBacklog)) {
            kill_socket(s);
            s = nullptr;
        }
    }
    if (!s) {
        log_line(LOG_LEVEL_ERROR, "morva::SocketCore::create_tcp_server_socket()",
                 "create server socket on port [%d] failed.", port);
        return nullptr;
    }
    log_line(LOG_LEVEL_DEBUG, "morva::SocketCore::create_tcp_server_socket()", "listening on port %d ok.",
             s->local_addr.port);
    return s;
}

// A null or empty address falls back to listening on every interface.
Socket* SocketCore::create_tcp_server_socket_on(const char* address, unsigned short port)
{
    if (!address || !address[0])
        return create_tcp_server_socket(port);
    sockaddr_in local;
    Socket* s = nullptr;
    // The socket is created only after the name resolves, so an unknown host uses no descriptor.
    if (resolve_ipv4(address, port, &local))
        s = create_socket(SOCKET_TYPE_STREAM, SOCKET_PROTOCOL_TCP);
    if (s) {
        set_socket_option(s, SOCKET_OPTION_REUSEADDR);
        const bool bound = bind(live_fd(s), reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0;
        if (bound) {
            // The port and the address text are recorded only once bind has succeeded.
            s->local_addr.port = bound_port(live_fd(s), port);
            s->local_addr.set_text(address);
        }
        if (!bound || !listen_socket(s, kServerBacklog)) {
            kill_socket(s);
            s = nullptr;
        }
    }
    if (!s) {
        log_line(LOG_LEVEL_ERROR, "morva::SocketCore::create_tcp_server_socket()",
                 "create server socket on %s port [%d] failed.", address, port);
        return nullptr;
    }
    log_line(LOG_LEVEL_DEBUG, "morva::SocketCore::create_tcp_server_socket()", "listening on %s port %d ok.",
             address, s->local_addr.port);
    return s;
}

// A UDP server socket is bound but never put into the listening state.
Socket* SocketCore::create_udp_server_socket(unsigned short port)
{
    Socket* s = create_socket(SOCKET_TYPE_DGRAM, SOCKET_PROTOCOL_UDP);
    SockAddr addr(nullptr, port);
    if (s && !bind_socket(s, &addr)) {
        kill_socket(s);
        s = nullptr;
    }
    if (!s) {
        log_line(LOG_LEVEL_ERROR, "morva::SocketCore::create_udp_server_socket()",
                 "create server socket on port [%d] failed.", port);
        return nullptr;
    }
    log_line(LOG_LEVEL_DEBUG, "morva::SocketCore::create_udp_server_socket()",
             "bind server socket [%d] to port [%d] ok.", s->fd, s->local_addr.port);
    return s;
}

// accept blocks unless the listening socket was made non-blocking. The peer's address is not
// collected, so the client's remote_addr stays empty. The client copies its type and protocol from
// the listener.
Socket* SocketCore::accept_connection(Socket* listening)
{
    if (!listening)
        return nullptr;
    int fd = accept(live_fd(listening), nullptr, nullptr);
    Socket* client = fd < 0 ? nullptr : new (std::nothrow) Socket(fd, listening->type, listening->protocol);
    if (!client) {
        if (fd >= 0)
            ::close(fd);
        log_line(LOG_LEVEL_ERROR, "morva::SocketCore::accept_connection()",
                 "accept client on port [%d] failed.", listening->local_addr.port);
        return nullptr;
    }
    log_line(LOG_LEVEL_DEBUG, "morva::SocketCore::accept_connection()",
             "accept client socket %d on port %d ok.", fd, listening->local_addr.port);
    return client;
}

// The host is resolved again on every call, and connect blocks. remote_addr is written only when
// the connection succeeds.
int SocketCore::connect_socket(Socket* s, const char* host, unsigned short port)
{
    if (!s || !host)
        return 0;
    sockaddr_in remote;
    bool ok = resolve_ipv4(host, port, &remote) &&
              connect(live_fd(s), reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) == 0;
    if (!ok) {
        log_line(LOG_LEVEL_ERROR, "morva::SocketCore::connect_socket()",
                 "socket connection to server %s on port %d failed.", host, port);
        return 0;
    }
    s->remote_addr.set_text(host);
    s->remote_addr.port = port;
    log_line(LOG_LEVEL_DEBUG, "morva::SocketCore::connect_socket()",
             "socket connection to server %s on port %d ok.", host, port);
    return 1;
}

int SocketCore::connect_socket(Socket* s, SockAddr* addr)
{
    if (!s || !addr)
        return 0;
    return connect_socket(s, addr->addr, addr->port);
}

// Unlike kill_socket, this neither shuts the socket down nor frees the Socket. An already closed
// socket still returns 1.
int SocketCore::close_connection(Socket* s)
{
    if (!s)
        return 0;
    // A closed socket holds 0, which names the process's standard input.
    if (s->fd <= 0)
        return 1;
    log_line(LOG_LEVEL_DEBUG, "morva::SocketCore::close_connection()", "socket %d closed ok.", s->fd);
    ::close(s->fd);
    s->fd = 0;
    return 1;
}

// The return value is send's own: the number of bytes written, which can be fewer than len, or -1.
// Bad arguments return 0.
int SocketCore::send_socket(Socket* s, unsigned char* data, int len)
{
    if (!s || !data || len <= 0)
        return 0;
    // A peer that has gone away must cost a failed send, not the process.
    return static_cast<int>(send(live_fd(s), data, static_cast<size_t>(len), MSG_NOSIGNAL));
}

// The peek returns how many bytes are waiting, up to 1023, without consuming them. It returns 0
// once the peer has shut down, and -1 on an error or when a non-blocking socket would wait.
int SocketCore::receive_socket_get_data_len(Socket* s)
{
    if (!s)
        return 0;
    unsigned char scratch[kPeekScratchSize] = {};
    return static_cast<int>(recv(live_fd(s), scratch, kPeekScratchSize - 1, MSG_PEEK));
}

// n may be smaller than size. It is 0 at end of stream and -1 on an error, and only a positive
// count is logged.
int SocketCore::receive_socket(Socket* s, unsigned char* buf, int size)
{
    if (!s || !buf || size <= 0)
        return 0;
    int n = static_cast<int>(recv(live_fd(s), buf, static_cast<size_t>(size), 0));
    if (n > 0)
        log_line(LOG_LEVEL_DEBUG, "morva::SocketCore::receive_socket()",
                 "received %d bytes on socket %d - buffer: %s", n, s->fd, escaped_excerpt(buf, n).c_str());
    return n;
}

// A port of 0 counts as a bad argument. A host that does not resolve returns -1, and that -1 still
// appears in the log line.
int SocketCore::send_udp(Socket* s, const char* host, unsigned short port, unsigned char* data, int len)
{
    if (!s || !host || !port || !data || len <= 0)
        return 0;
    sockaddr_in remote;
    int n = -1;
    if (resolve_ipv4(host, port, &remote))
        n = static_cast<int>(sendto(live_fd(s), data, static_cast<size_t>(len), MSG_NOSIGNAL,
                                    reinterpret_cast<sockaddr*>(&remote), sizeof(remote)));
    log_line(LOG_LEVEL_DEBUG, "morva::SocketCore::send_udp()", "sent %d bytes on socket %d.", n, s->fd);
    return n;
}

// from may be null when the caller does not need the sender. Its text is cleared before the dotted
// address is written into it.
int SocketCore::receive_udp(Socket* s, SockAddr* from, unsigned char* data, int size)
{
    if (!s || !data || size <= 0)
        return 0;
    sockaddr_in sender;
    memset(&sender, 0, sizeof(sender));
    socklen_t sender_len = sizeof(sender);
    int n = static_cast<int>(recvfrom(live_fd(s), data, static_cast<size_t>(size), 0,
                                      reinterpret_cast<sockaddr*>(&sender), &sender_len));
    if (!from) {
        log_line(LOG_LEVEL_DEBUG, "morva::SocketCore::receive_udp()", "socket %d - received %d bytes.", s->fd,
                 n);
        return n;
    }
    from->set_text(nullptr);
    inet_ntop(AF_INET, &sender.sin_addr, from->addr, sizeof(from->addr));
    from->port = ntohs(sender.sin_port);
    log_line(LOG_LEVEL_DEBUG, "morva::SocketCore::receive_udp()", "socket %d - received %d bytes from %s.",
             s->fd, n, from->addr);
    return n;
}

// Nothing is returned. Failures to set REUSEADDR or TCPNODELAY are logged at debug level, and a
// BROADCAST failure at error level.
void SocketCore::set_socket_option(Socket* s, SOCKET_OPTION option)
{
    if (!s)
        return;
    switch (option) {
    case SOCKET_OPTION_REUSEADDR:
        if (!set_int_option(live_fd(s), SOL_SOCKET, SO_REUSEADDR))
            log_line(LOG_LEVEL_DEBUG, "morva::SocketCore::set_socket_option()",
                     "socket %d - unable to set socket option "
                     "SOCKET_OPTION_REUSEADDR.",
                     s->fd);
        return;
    case SOCKET_OPTION_TCPNODELAY:
        if (!set_int_option(live_fd(s), IPPROTO_TCP, TCP_NODELAY))
            log_line(LOG_LEVEL_DEBUG, "morva::SocketCore::set_socket_option()",
                     "socket %d - unable to set socket option "
                     "SOCKET_OPTION_TCPNODELAY.",
                     s->fd);
        return;
    case SOCKET_OPTION_NONBLOCKING:
        // With this flag set, accept and recv return -1 at once instead of waiting for data.
        fcntl(live_fd(s), F_SETFL, O_NONBLOCK);
        return;
    case SOCKET_OPTION_BROADCAST:
        if (!set_int_option(live_fd(s), SOL_SOCKET, SO_BROADCAST))
            log_line(LOG_LEVEL_ERROR, "morva::SocketCore::set_socket_option()",
                     "socket %d - unable to set socket option "
                     "SOCKET_OPTION_BROADCAST.",
                     s->fd);
        return;
    }
    // Every listed option returns inside the switch, so this is reached only for values outside
    // the enum.
    log_line(LOG_LEVEL_ERROR, "morva::SocketCore::set_socket_option()", "socket %d - unknown option (%d).",
             s->fd, static_cast<int>(option));
}

} // namespace morva

// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/net/socket.h>

namespace morva {

// The POSIX socket calls over IPv4, each with its log line. Every operation
// is virtual so that a host can replace any of them in a subclass; the TCP
// server reaches them only through virtual calls.
class MORVA_API SocketCore {
public:
    SocketCore() = default;
    virtual ~SocketCore();
    SocketCore(const SocketCore&) = delete;
    SocketCore& operator=(const SocketCore&) = delete;

    virtual int start();
    virtual int stop();

    virtual Socket* create_socket(SOCKET_TYPE type, SOCKET_PROTOCOL protocol);
    virtual int close_socket(Socket* s);
    virtual int shutdown_socket(Socket* s);
    virtual int kill_socket(Socket* s);
    virtual int bind_socket(Socket* s, SockAddr* addr);
    virtual int listen_socket(Socket* s, int backlog);
    virtual Socket* create_tcp_server_socket(unsigned short port);
    virtual Socket* create_udp_server_socket(unsigned short port);
    virtual Socket* accept_connection(Socket* listening);
    virtual int connect_socket(Socket* s, const char* host, unsigned short port);
    virtual int connect_socket(Socket* s, SockAddr* addr);
    virtual int close_connection(Socket* s);
    virtual int send_socket(Socket* s, unsigned char* data, int len);
    virtual int receive_socket_get_data_len(Socket* s);
    virtual int receive_socket(Socket* s, unsigned char* buf, int size);
    virtual int send_udp(Socket* s, const char* host, unsigned short port, unsigned char* data, int len);
    virtual int receive_udp(Socket* s, SockAddr* from, unsigned char* data, int size);
    virtual void set_socket_option(Socket* s, SOCKET_OPTION option);
    // A listening TCP socket on one local address (IPv4 text or host name)
    // instead of every interface; null or empty means every interface.
    virtual Socket* create_tcp_server_socket_on(const char* address, unsigned short port);

    bool is_started() const { return m_started; }

private:
    bool m_started = false;
};

} // namespace morva

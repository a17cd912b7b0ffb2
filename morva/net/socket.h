// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <cstdint>

namespace morva {

enum SOCKET_TYPE : int32_t {
    SOCKET_TYPE_STREAM = 1,
    SOCKET_TYPE_RAW = 2,
    SOCKET_TYPE_DGRAM = 3,
};

enum SOCKET_PROTOCOL : int32_t {
    SOCKET_PROTOCOL_TCP = 1,
    SOCKET_PROTOCOL_RAW = 2,
    SOCKET_PROTOCOL_UDP = 3,
};

enum SOCKET_OPTION : int32_t {
    SOCKET_OPTION_REUSEADDR = 1,
    SOCKET_OPTION_TCPNODELAY = 2,
    SOCKET_OPTION_NONBLOCKING = 3,
    SOCKET_OPTION_BROADCAST = 4,
};

// Host name every socket names as its own address, and the one the TCP
// server's stop call connects to.
extern MORVA_API const char* const kLoopbackHostName;

// An IPv4 end point as hosts name it: the port in host byte order and a
// host name or dotted address of at most 127 characters.
struct MORVA_API SockAddr {
    static constexpr int kTextSize = 128;

    unsigned short port = 0;
    char addr[kTextSize] = {};

    SockAddr() = default;
    SockAddr(const char* text, unsigned short port_number);

    // Null clears the text; longer texts are cut to 127 characters.
    void set_text(const char* text);
};

// One descriptor with what was asked of it. Created by SocketCore and
// deleted by SocketCore::kill_socket; a descriptor of 0 means closed.
struct MORVA_API Socket {
    int fd = 0;
    SOCKET_TYPE type = SOCKET_TYPE_STREAM;
    SOCKET_PROTOCOL protocol = SOCKET_PROTOCOL_TCP;
    SockAddr local_addr;
    SockAddr remote_addr;

    Socket();
    Socket(int descriptor, SOCKET_TYPE socket_type, SOCKET_PROTOCOL socket_protocol);
};

} // namespace morva

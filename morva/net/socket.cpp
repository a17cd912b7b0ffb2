// SPDX-License-Identifier: MIT
#include <morva/net/socket.h>

#include <cstring>

namespace morva {

// Both Socket constructors write this name into local_addr. create_tcp_server_socket_on replaces
// it with the address it bound.
const char* const kLoopbackHostName = "localhost";

SockAddr::SockAddr(const char* text, unsigned short port_number) : port(port_number) { set_text(text); }

// All 128 bytes are zeroed before at most 127 are copied, so addr always ends in a terminator,
// even when strncpy writes none.
void SockAddr::set_text(const char* text)
{
    memset(addr, 0, sizeof(addr));
    if (!text)
        return;
    strncpy(addr, text, sizeof(addr) - 1);
}

Socket::Socket() { local_addr.set_text(kLoopbackHostName); }

Socket::Socket(int descriptor, SOCKET_TYPE socket_type, SOCKET_PROTOCOL socket_protocol)
    : fd(descriptor), type(socket_type), protocol(socket_protocol)
{
    local_addr.set_text(kLoopbackHostName);
}

} // namespace morva

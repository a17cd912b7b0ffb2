// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/thread_lock.h>
#include <morva/net/socket.h>

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace morva {

class SocketCore;
class TcpServer;

// First form: the server has read the connection's message; `length`
// counts the terminating zero byte after the data.
using TcpServerClientProc = void (*)(SocketCore* core, Socket* client, unsigned char* data, int length,
                                     void* user_data);
// Second form: the callback does its own reading and writing on `client`;
// `params` is the connection's TcpServerClientThreadParams.
using TcpServerClientProcV2 = void (*)(SocketCore* core, Socket* client, void* params, void* user_data);

// What one client thread works on. The server owns it until the thread
// has been joined.
struct MORVA_API TcpServerClientThreadParams {
    // The owning server (both forms; only the second passes the record on).
    TcpServer* server = nullptr;
    SocketCore* core = nullptr;
    Socket* listening = nullptr;
    unsigned short port = 0;
    pthread_t thread = {};
    Socket* client = nullptr;
    TcpServerClientProc client_proc = nullptr;
    TcpServerClientProcV2 client_proc_v2 = nullptr;
    void* user_data = nullptr;
    int length = 0;
    unsigned char* buffer = nullptr;

    // Held by the thread while it releases `client` and by the server
    // whenever it reaches `client` from another thread.
    ThreadLock lock;
    // Set by the thread as its last act: from then on it touches nothing.
    std::atomic<bool> finished{false};
};

// Accept loop on one TCP port handing each connection to a host callback,
// on the loop's thread or on a thread of its own. Run it on a thread of the
// host's; stop it with a stop message from a client or with
// send_stop_message() from another thread, then call stop(). stop() and
// the destructor also end a loop that is still running, and wait for it.
//
// Who can stop it: any peer that can reach the port and sends the stop
// message. By default the server listens on every interface, so keep the
// port behind a firewall, bind it to the loopback address with
// set_bind_address("127.0.0.1"), or change the stop message to a secret
// with set_stop_message().
//
// Limits against slow or hostile clients: at most get_max_client_threads()
// client threads at a time (connections past it are closed at once), and
// a client silent for get_idle_timeout_ms() is dropped while it waits to
// be read, or has its callback's blocking reads and writes fail.
class MORVA_API TcpServer {
public:
    static constexpr int kMaxClientThreads = 128;
    static constexpr int kDefaultIdleTimeoutMs = 30000;
    static constexpr int kStopMessageSize = 128;
    // Connections accepted by run() that have sent nothing yet. Past this
    // many the oldest is dropped, so idle clients cannot use up descriptors.
    static constexpr int kMaxWaitingClients = 256;

    TcpServer();
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    int getid() const;
    bool is_running() const;

    int init();
    void set_client_proc(TcpServerClientProc callback, void* user_data);
    void set_client_proc_v2(TcpServerClientProcV2 callback, void* user_data);
    void threaded_client_callback(bool threaded);
    void set_stop_message(const char* message);
    const char* get_stop_message() const;

    // Most client threads running at once, for either form: 1 to
    // kMaxClientThreads (the default); other values give the default.
    void set_max_client_threads(int count);
    int get_max_client_threads() const;
    // How long a client may stay silent; 0 waits for ever.
    void set_idle_timeout_ms(int milliseconds);
    int get_idle_timeout_ms() const;
    // IPv4 address or host name to listen on, taken at the next run; null
    // or empty (the default) listens on every interface.
    void set_bind_address(const char* address);
    const char* get_bind_address() const;

    // One loop at a time: a second run while one is active returns 0.
    int run(unsigned short port);
    int run_v2(unsigned short port);

    int send_stop_message();
    // Joins the client threads. Refused (0) from a callback on one of them.
    int cleanup_client_threads();
    // Ends the loop, joins the client threads and releases the core; any
    // number of host threads may call it at once, each returning once all
    // is done. From a callback (inline or on a client thread) it only ends
    // the loop, waking every client's reads including the caller's own,
    // and returns: the threads and the core wait for a stop() outside the
    // callbacks, or the destructor.
    int stop();

    struct TcpServerData;

private:
    int run_loop(unsigned short port, bool sessions);
    void end_running_loop();
    int join_client_threads();

    TcpServerData* m_data;
};

} // namespace morva

#pragma once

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
struct TcpServerClientThreadParams {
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
// send_stop_message() from another thread, then call stop().
class TcpServer {
public:
    static constexpr int kMaxClientThreads = 128;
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

    int run(unsigned short port);
    int run_v2(unsigned short port);

    int send_stop_message();
    int cleanup_client_threads();
    int stop();

    struct TcpServerData;

private:
    TcpServerData* m_data;
};

} // namespace morva

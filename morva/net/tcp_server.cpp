// SPDX-License-Identifier: MIT
#include <morva/net/tcp_server.h>

#include <morva/core/global_id.h>
#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>
#include <morva/net/socket_core.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string>
#include <vector>

namespace morva {

namespace {

using Params = TcpServerClientThreadParams;

const char* const kDefaultStopMessage = "XLLM_YRJXU_JLD_CPLRNP";
// How long the loop waits for a connection or data before it looks at the
// stop flag again; the wake-up connection usually ends the wait sooner.
constexpr int kPollIntervalMs = 50;

using Clock = std::chrono::steady_clock;

// A silent or stalled peer ends a callback's blocking read or write after
// this long instead of holding its thread for good.
void apply_idle_timeout(Socket* client, int timeout_ms)
{
    if (!client || client->fd <= 0 || timeout_ms <= 0)
        return;
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    setsockopt(client->fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    setsockopt(client->fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

void log_refused(int limit)
{
    log_line(LOG_LEVEL_ERROR, "morva::TcpServer::run()",
             "unable to handle new TCP connection: max client threads (%d) reached.", limit);
}

void release_client(Params* p)
{
    ThreadLockGuard guard(p->lock);
    if (p->client)
        p->core->kill_socket(p->client);
    p->client = nullptr;
}

// Ends blocking reads on the client without taking it from its thread.
void wake_client(Params* p)
{
    ThreadLockGuard guard(p->lock);
    if (p->client)
        p->core->shutdown_socket(p->client);
}

void delete_record(Params* p)
{
    delete[] p->buffer;
    delete p;
}

// The server whose client thread this is, if any: such a thread must not
// join client threads (itself among them) nor take the core from them.
thread_local const TcpServer* t_client_thread_of = nullptr;

void* run_message_thread(void* arg)
{
    auto* p = static_cast<Params*>(arg);
    t_client_thread_of = p->server;
    if (p->client_proc)
        p->client_proc(p->core, p->client, p->buffer, p->length, p->user_data);
    release_client(p);
    p->finished.store(true);
    return nullptr;
}

void* run_session_thread(void* arg)
{
    auto* p = static_cast<Params*>(arg);
    t_client_thread_of = p->server;
    if (p->client_proc_v2)
        p->client_proc_v2(p->core, p->client, p, p->user_data);
    release_client(p);
    p->finished.store(true);
    return nullptr;
}

} // namespace

struct TcpServer::TcpServerData {
    TcpServer* owner = nullptr;
    // Second-form threads; a slot is emptied once its thread has been joined.
    Params* threads[kMaxClientThreads] = {};
    SocketCore* core = nullptr;
    Socket* listening = nullptr;
    int id = 0;
    std::atomic<bool> running{false};
    std::atomic<bool> stop_requested{false};
    int max_client_threads = kMaxClientThreads;
    int idle_timeout_ms = kDefaultIdleTimeoutMs;
    // Empty: every interface.
    std::string bind_address;
    char stop_message[kStopMessageSize] = {};
    uint64_t stop_message_length = 0;
    TcpServerClientProc client_proc = nullptr;
    TcpServerClientProcV2 client_proc_v2 = nullptr;
    void* user_data = nullptr;
    bool threaded = false;

    // First-form threads, as many as there are connections at a time.
    std::vector<Params*> message_threads;
    // Listening sockets of ended loops whose records live second-form
    // callbacks may still read; deleted once those threads are joined.
    std::vector<Socket*> retired;
    // Guards the thread tables, `listening` and `retired` against
    // send_stop_message() and cleanup_client_threads() on other threads.
    ThreadLock lock;
    // Accepted connections that have sent nothing yet, with the time each
    // came in; loop thread only.
    std::deque<Socket*> waiting;
    std::deque<Clock::time_point> waiting_since;
    // The client an inline callback is serving, so that a stop can end
    // its reads as it does those of the client threads.
    Socket* serving = nullptr;

    // One loop at a time: run() or run_v2() holds `loop_active` from its
    // start to its end, and stop() waits on `loop_ended` for it to let go.
    std::mutex loop_mutex;
    std::condition_variable loop_ended;
    bool loop_active = false;
    pthread_t loop_thread = {};

    // stop() and cleanup_client_threads() from host threads, one at a time.
    std::mutex stop_mutex;
    // Held shared by send_stop_message() while it uses the core, and
    // exclusively by stop() while it deletes the core.
    std::shared_mutex core_mutex;

    bool claim_loop();
    void release_loop();
    bool loop_runs_here();
    bool request_stop(unsigned short* port);
    void wake_loop(unsigned short port);

    bool create_core();
    bool begin_loop(unsigned short port);
    void end_loop();
    void release_listening();
    bool has_live_sessions() const;
    void reap_finished_threads();
    std::vector<Params*> take_all_threads();

    int message_loop();
    bool serve_ready_clients(const std::vector<pollfd>& fds);
    bool serve_message(Socket* client);
    bool is_stop_message(const unsigned char* data, int size) const;
    void deliver_inline(Socket* client, unsigned char* buffer, int length);
    void start_message_thread(Socket* client, unsigned char* buffer, int length);
    void accept_waiting_client();
    void drop_idle_clients();
    int live_thread_count() const;

    int session_loop();
    void start_session_thread(Socket* client);
    Params* new_record(Socket* client);
};

bool TcpServer::TcpServerData::create_core()
{
    if (core)
        return true;
    core = new (std::nothrow) SocketCore;
    if (!core || !core->start()) {
        log_line(LOG_LEVEL_ERROR, "morva::TcpServer::run()", "unable to start the socket core.");
        return false;
    }
    return true;
}

// The stop request is cleared here, before the loop publishes anything a
// stop could find: a stop accepted from then on is one this loop obeys.
bool TcpServer::TcpServerData::claim_loop()
{
    std::lock_guard<std::mutex> guard(loop_mutex);
    if (loop_active)
        return false;
    loop_active = true;
    loop_thread = pthread_self();
    stop_requested = false;
    return true;
}

// Notified under the mutex: a stop() waiting to destroy the server may
// return as soon as it sees the flag, and must not find the loop still
// touching the condition variable.
void TcpServer::TcpServerData::release_loop()
{
    std::lock_guard<std::mutex> guard(loop_mutex);
    loop_active = false;
    loop_ended.notify_all();
}

bool TcpServer::TcpServerData::loop_runs_here()
{
    std::lock_guard<std::mutex> guard(loop_mutex);
    return loop_active && pthread_equal(loop_thread, pthread_self());
}

// Sets the stop flag and ends blocking reads of the clients being served.
// False when no loop is listening; `port` is then left alone.
bool TcpServer::TcpServerData::request_stop(unsigned short* port)
{
    // Under the lock the loop cannot release its listening socket, so a
    // loop found here is one that this call stops.
    ThreadLockGuard guard(lock);
    if (!listening || listening->fd <= 0)
        return false;
    *port = listening->local_addr.port;
    stop_requested = true;
    if (serving)
        core->shutdown_socket(serving);
    for (Params* p : threads)
        if (p)
            wake_client(p);
    for (Params* p : message_threads)
        wake_client(p);
    return true;
}

// The loop also looks at the flag between short waits: without the
// wake-up connection it ends all the same, only a little later.
void TcpServer::TcpServerData::wake_loop(unsigned short port)
{
    Socket* wake = core->create_socket(SOCKET_TYPE_STREAM, SOCKET_PROTOCOL_TCP);
    if (!wake)
        return;
    core->connect_socket(wake, kLoopbackHostName, port);
    core->kill_socket(wake);
}

bool TcpServer::TcpServerData::begin_loop(unsigned short port)
{
    running = false;
    {
        ThreadLockGuard guard(lock);
        if (!create_core())
            return false;
    }
    Socket* s = bind_address.empty() ? core->create_tcp_server_socket(port)
                                     : core->create_tcp_server_socket_on(bind_address.c_str(), port);
    if (!s) {
        log_line(LOG_LEVEL_ERROR, "morva::TcpServer::run()", "unable to create a TCP socket.");
        return false;
    }
    {
        ThreadLockGuard guard(lock);
        listening = s;
    }
    running = true;
    return true;
}

void TcpServer::TcpServerData::end_loop()
{
    for (Socket* client : waiting)
        core->kill_socket(client);
    waiting.clear();
    waiting_since.clear();
    release_listening();
    running = false;
}

void TcpServer::TcpServerData::release_listening()
{
    ThreadLockGuard guard(lock);
    if (!listening)
        return;
    if (has_live_sessions()) {
        core->close_socket(listening);
        retired.push_back(listening);
    } else {
        core->kill_socket(listening);
    }
    listening = nullptr;
}

bool TcpServer::TcpServerData::has_live_sessions() const
{
    for (const Params* p : threads)
        if (p && !p->finished.load())
            return true;
    return false;
}

int TcpServer::TcpServerData::live_thread_count() const
{
    int count = 0;
    for (const Params* p : threads)
        count += p ? 1 : 0;
    return count + static_cast<int>(message_threads.size());
}

// A finished thread has stopped touching its record, so the join is
// immediate and the record can go.
void TcpServer::TcpServerData::reap_finished_threads()
{
    ThreadLockGuard guard(lock);
    for (Params*& p : threads) {
        if (!p || !p->finished.load())
            continue;
        pthread_join(p->thread, nullptr);
        delete_record(p);
        p = nullptr;
    }
    size_t kept = 0;
    for (Params* p : message_threads) {
        if (!p->finished.load()) {
            message_threads[kept++] = p;
            continue;
        }
        pthread_join(p->thread, nullptr);
        delete_record(p);
    }
    message_threads.resize(kept);
}

std::vector<Params*> TcpServer::TcpServerData::take_all_threads()
{
    ThreadLockGuard guard(lock);
    std::vector<Params*> all;
    all.swap(message_threads);
    for (Params*& p : threads) {
        if (p)
            all.push_back(p);
        p = nullptr;
    }
    return all;
}

Params* TcpServer::TcpServerData::new_record(Socket* client)
{
    Params* p = new (std::nothrow) Params;
    if (!p)
        return nullptr;
    p->server = owner;
    p->core = core;
    p->listening = listening;
    p->port = listening->local_addr.port;
    p->client = client;
    p->user_data = user_data;
    return p;
}

int TcpServer::TcpServerData::message_loop()
{
    std::vector<pollfd> fds;
    while (!stop_requested) {
        reap_finished_threads();
        drop_idle_clients();
        fds.assign(1, pollfd{listening->fd, POLLIN, 0});
        for (Socket* client : waiting)
            fds.push_back(pollfd{client->fd, POLLIN, 0});
        int ready = poll(fds.data(), fds.size(), kPollIntervalMs);
        if (stop_requested)
            break;
        if (ready <= 0)
            continue;
        if (serve_ready_clients(fds))
            return 1;
        if (fds[0].revents)
            accept_waiting_client();
    }
    return 0;
}

// True when one of them sent the stop message.
bool TcpServer::TcpServerData::serve_ready_clients(const std::vector<pollfd>& fds)
{
    std::vector<Socket*> ready;
    std::deque<Socket*> silent;
    std::deque<Clock::time_point> silent_since;
    for (size_t i = 0; i < waiting.size(); ++i) {
        if (fds[i + 1].revents) {
            ready.push_back(waiting[i]);
        } else {
            silent.push_back(waiting[i]);
            silent_since.push_back(waiting_since[i]);
        }
    }
    waiting.swap(silent);
    waiting_since.swap(silent_since);
    bool stopped = false;
    for (Socket* client : ready) {
        if (stopped)
            core->kill_socket(client);
        else
            stopped = serve_message(client);
    }
    return stopped;
}

bool TcpServer::TcpServerData::serve_message(Socket* client)
{
    int waiting_bytes = core->receive_socket_get_data_len(client);
    if (waiting_bytes < 1) {
        core->kill_socket(client);
        return false;
    }
    auto* buffer = new (std::nothrow) unsigned char[static_cast<size_t>(waiting_bytes) + 1]();
    int n = buffer ? core->receive_socket(client, buffer, waiting_bytes) : 0;
    if (n < 1) {
        delete[] buffer;
        core->kill_socket(client);
        return false;
    }
    if (is_stop_message(buffer, n)) {
        log_line(LOG_LEVEL_DEBUG, "morva::TcpServer::run()",
                 "received stop message. Exit from tcp svr loop.");
        stop_requested = true;
        core->kill_socket(client);
        delete[] buffer;
        return true;
    }
    apply_idle_timeout(client, idle_timeout_ms);
    if (threaded)
        start_message_thread(client, buffer, n + 1);
    else
        deliver_inline(client, buffer, n + 1);
    return false;
}

bool TcpServer::TcpServerData::is_stop_message(const unsigned char* data, int size) const
{
    // An empty stop message would match every message.
    if (stop_message_length == 0 || static_cast<uint64_t>(size) < stop_message_length)
        return false;
    return memcmp(data, stop_message, stop_message_length) == 0;
}

void TcpServer::TcpServerData::deliver_inline(Socket* client, unsigned char* buffer, int length)
{
    {
        ThreadLockGuard guard(lock);
        serving = client;
    }
    if (client_proc)
        client_proc(core, client, buffer, length, user_data);
    {
        ThreadLockGuard guard(lock);
        serving = nullptr;
    }
    delete[] buffer;
    core->kill_socket(client);
}

void TcpServer::TcpServerData::start_message_thread(Socket* client, unsigned char* buffer, int length)
{
    reap_finished_threads();
    if (live_thread_count() >= max_client_threads) {
        log_refused(max_client_threads);
        core->kill_socket(client);
        delete[] buffer;
        return;
    }
    Params* p = new_record(client);
    if (p) {
        p->client_proc = client_proc;
        p->length = length;
        p->buffer = buffer;
        ThreadLockGuard guard(lock);
        if (pthread_create(&p->thread, nullptr, run_message_thread, p) == 0) {
            message_threads.push_back(p);
            return;
        }
    }
    log_line(LOG_LEVEL_ERROR, "morva::TcpServer::run()", "unable to start a client thread for socket %d.",
             client->fd);
    core->kill_socket(client);
    if (p)
        delete_record(p);
    else
        delete[] buffer;
}

void TcpServer::TcpServerData::accept_waiting_client()
{
    Socket* client = core->accept_connection(listening);
    if (!client)
        return;
    if (stop_requested) {
        core->kill_socket(client);
        return;
    }
    if (waiting.size() >= static_cast<size_t>(kMaxWaitingClients)) {
        log_line(LOG_LEVEL_DEBUG, "morva::TcpServer::run()",
                 "socket %d released: too many clients without data.", waiting.front()->fd);
        core->kill_socket(waiting.front());
        waiting.pop_front();
        waiting_since.pop_front();
    }
    waiting.push_back(client);
    waiting_since.push_back(Clock::now());
}

// Clients that have sent nothing for the idle timeout go, oldest first.
void TcpServer::TcpServerData::drop_idle_clients()
{
    if (idle_timeout_ms <= 0)
        return;
    const Clock::time_point limit = Clock::now() - std::chrono::milliseconds(idle_timeout_ms);
    while (!waiting.empty() && waiting_since.front() <= limit) {
        log_line(LOG_LEVEL_DEBUG, "morva::TcpServer::run()", "socket %d released: idle for %d ms.",
                 waiting.front()->fd, idle_timeout_ms);
        core->kill_socket(waiting.front());
        waiting.pop_front();
        waiting_since.pop_front();
    }
}

int TcpServer::TcpServerData::session_loop()
{
    while (!stop_requested) {
        reap_finished_threads();
        pollfd fd{listening->fd, POLLIN, 0};
        int ready = poll(&fd, 1, kPollIntervalMs);
        if (stop_requested)
            break;
        if (ready <= 0)
            continue;
        Socket* client = core->accept_connection(listening);
        if (stop_requested) {
            core->kill_socket(client);
            break;
        }
        if (!client)
            continue;
        // This form reads nothing itself: without threads there is no one to serve the client.
        if (!threaded) {
            core->kill_socket(client);
            continue;
        }
        start_session_thread(client);
    }
    return 0;
}

void TcpServer::TcpServerData::start_session_thread(Socket* client)
{
    ThreadLockGuard guard(lock);
    Params** slot = nullptr;
    int used = 0;
    for (Params*& p : threads) {
        if (p)
            ++used;
        else if (!slot)
            slot = &p;
    }
    if (!slot || used >= max_client_threads) {
        log_refused(max_client_threads);
        core->kill_socket(client);
        return;
    }
    apply_idle_timeout(client, idle_timeout_ms);
    Params* p = new_record(client);
    if (p) {
        p->client_proc_v2 = client_proc_v2;
        if (pthread_create(&p->thread, nullptr, run_session_thread, p) == 0) {
            *slot = p;
            return;
        }
    }
    log_line(LOG_LEVEL_ERROR, "morva::TcpServer::run()", "unable to start a client thread for socket %d.",
             client->fd);
    core->kill_socket(client);
    delete p;
}

TcpServer::TcpServer() : m_data(new TcpServerData)
{
    m_data->owner = this;
    m_data->id = GenId();
    strncpy(m_data->stop_message, kDefaultStopMessage, kStopMessageSize - 1);
    m_data->stop_message_length = strlen(m_data->stop_message);
}

TcpServer::~TcpServer()
{
    // Client threads use the core: they must be gone before it is.
    stop();
    delete m_data;
}

int TcpServer::getid() const { return m_data->id; }

bool TcpServer::is_running() const { return m_data->running; }

int TcpServer::init()
{
    if (!m_data->create_core())
        return 0;
    return m_data->core->start() ? 1 : 0;
}

void TcpServer::set_client_proc(TcpServerClientProc callback, void* user_data)
{
    m_data->client_proc = callback;
    m_data->user_data = user_data;
}

void TcpServer::set_client_proc_v2(TcpServerClientProcV2 callback, void* user_data)
{
    m_data->client_proc_v2 = callback;
    m_data->user_data = user_data;
}

void TcpServer::threaded_client_callback(bool threaded) { m_data->threaded = threaded; }

void TcpServer::set_stop_message(const char* message)
{
    if (!message)
        return;
    memset(m_data->stop_message, 0, kStopMessageSize);
    strncpy(m_data->stop_message, message, kStopMessageSize - 1);
    m_data->stop_message_length = strlen(m_data->stop_message);
    log_line(LOG_LEVEL_DEBUG, "morva::TcpServer::set_stop_message()", "new stop message: %s - length=%d.",
             m_data->stop_message, static_cast<int>(m_data->stop_message_length));
}

const char* TcpServer::get_stop_message() const { return m_data->stop_message; }

void TcpServer::set_max_client_threads(int count)
{
    m_data->max_client_threads = count < 1 || count > kMaxClientThreads ? kMaxClientThreads : count;
}

int TcpServer::get_max_client_threads() const { return m_data->max_client_threads; }

void TcpServer::set_idle_timeout_ms(int milliseconds)
{
    m_data->idle_timeout_ms = milliseconds < 0 ? 0 : milliseconds;
}

int TcpServer::get_idle_timeout_ms() const { return m_data->idle_timeout_ms; }

void TcpServer::set_bind_address(const char* address) { m_data->bind_address = address ? address : ""; }

const char* TcpServer::get_bind_address() const { return m_data->bind_address.c_str(); }

int TcpServer::run(unsigned short port) { return run_loop(port, false); }

int TcpServer::run_v2(unsigned short port) { return run_loop(port, true); }

int TcpServer::run_loop(unsigned short port, bool sessions)
{
    TcpServerData* d = m_data;
    if (!d->claim_loop()) {
        log_line(LOG_LEVEL_ERROR, "morva::TcpServer::run()", "server %d is already running a loop.", d->id);
        return 0;
    }
    int result = 0;
    if (d->begin_loop(port)) {
        result = sessions ? d->session_loop() : d->message_loop();
        d->end_loop();
    }
    // Last touch of the server: a waiting stop() may destroy it next.
    d->release_loop();
    return result;
}

int TcpServer::send_stop_message()
{
    TcpServerData* d = m_data;
    std::shared_lock<std::shared_mutex> core_guard(d->core_mutex);
    unsigned short port = 0;
    if (!d->request_stop(&port))
        return 0;
    d->wake_loop(port);
    return 1;
}

// A loop still running, or still starting, is told to stop and waited for,
// so that nothing it uses goes away under it.
void TcpServer::end_running_loop()
{
    TcpServerData* d = m_data;
    std::unique_lock<std::mutex> guard(d->loop_mutex);
    while (d->loop_active) {
        d->stop_requested = true;
        guard.unlock();
        unsigned short port = 0;
        if (d->request_stop(&port))
            d->wake_loop(port);
        guard.lock();
        d->loop_ended.wait_for(guard, std::chrono::milliseconds(100), [d] { return !d->loop_active; });
    }
}

int TcpServer::cleanup_client_threads()
{
    if (t_client_thread_of == this) {
        // It would join itself, or wait for a thread that waits for it.
        log_line(LOG_LEVEL_ERROR, "morva::TcpServer::cleanup_client_threads()",
                 "refused on one of the server's own client threads.");
        return 0;
    }
    // An inline callback must not wait for a stop() that waits for its
    // loop; while the loop runs no stop() joins threads or drops the core.
    if (m_data->loop_runs_here())
        return join_client_threads();
    std::lock_guard<std::mutex> serial(m_data->stop_mutex);
    return join_client_threads();
}

int TcpServer::join_client_threads()
{
    TcpServerData* d = m_data;
    if (!d->core)
        return 0;
    for (Params* p : d->take_all_threads()) {
        // Join before release: the thread may still be using its client.
        wake_client(p);
        pthread_join(p->thread, nullptr);
        release_client(p);
        delete_record(p);
    }
    ThreadLockGuard guard(d->lock);
    for (Socket* s : d->retired)
        d->core->kill_socket(s);
    d->retired.clear();
    return 1;
}

int TcpServer::stop()
{
    TcpServerData* d = m_data;
    if (d->loop_runs_here()) {
        // Called from a callback the loop is running inline: the loop ends
        // once the callback returns, and the rest must wait for another
        // stop() from outside the loop.
        d->stop_requested = true;
        return 1;
    }
    if (t_client_thread_of == this) {
        // A client thread cannot join itself, nor threads that may be
        // joining it: it ends the loop, which never waits for client
        // threads, and leaves them and the core to a stop() outside.
        end_running_loop();
        return 1;
    }
    std::lock_guard<std::mutex> serial(d->stop_mutex);
    end_running_loop();
    join_client_threads();
    // Every client thread has been joined: only send_stop_message() on
    // another host thread may still be using the core.
    std::lock_guard<std::shared_mutex> core_guard(d->core_mutex);
    if (!d->core)
        return 1;
    d->core->stop();
    delete d->core;
    d->core = nullptr;
    return 1;
}

} // namespace morva

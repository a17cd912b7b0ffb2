// SPDX-License-Identifier: MIT
#include <morva/core/thread_lock.h>

#include <pthread.h>

#include <mutex>

namespace morva {

// Lock state kept on the heap behind the public class. The initialized flag records whether setup
// ran, so the destructor and release() only touch a mutex that exists.
struct ThreadLock::ThreadLockData {
    bool initialized = false;
    pthread_mutex_t mutex;
    pthread_mutexattr_t attr;
    std::once_flag once;

    ~ThreadLockData()
    {
        if (!initialized)
            return;
        pthread_mutex_destroy(&mutex);
        pthread_mutexattr_destroy(&attr);
    }

    void setup()
    {
        // Two threads may race to the first acquire: set up exactly once.
        std::call_once(once, [this] {
            pthread_mutexattr_init(&attr);
            pthread_mutex_init(&mutex, &attr);
            initialized = true;
        });
    }
};

ThreadLock::ThreadLock() : m_data(new ThreadLockData) {}

ThreadLock::~ThreadLock() { delete m_data; }

void ThreadLock::acquire()
{
    // The mutex is created on the first acquire, not in the constructor. call_once makes racing
    // first acquires create it only once.
    m_data->setup();
    pthread_mutex_lock(&m_data->mutex);
}

void ThreadLock::release()
{
    // A release before any acquire does nothing, because no mutex has been created yet.
    if (!m_data->initialized)
        return;
    pthread_mutex_unlock(&m_data->mutex);
}

} // namespace morva

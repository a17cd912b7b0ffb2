// SPDX-License-Identifier: MIT
#include <morva/core/thread.h>

#include <time.h>
#include <unistd.h>

namespace morva {

// Records the identity of whichever thread constructs the object; update() re-records it for the
// thread that calls it.
Thread::Thread() : m_handle(pthread_self()) {}

void Thread::update() { m_handle = pthread_self(); }

// pthread_t may not be an integer type, so identities are compared with pthread_equal rather than
// with == on the handles.
bool Thread::operator==(const Thread& other) const { return pthread_equal(m_handle, other.m_handle) != 0; }

bool Thread::operator!=(const Thread& other) const { return !(*this == other); }

// Milliseconds are scaled to microseconds before the cast: 250 ms becomes 250000 us.
int ThreadSleep(unsigned long ms) { return usleep(static_cast<useconds_t>(ms * 1000)); }

int ThreadSleep_micro(unsigned long us) { return usleep(static_cast<useconds_t>(us)); }

int ThreadSleep_nano(unsigned long ns)
{
    timespec ts;
    ts.tv_sec = 0;
    ts.tv_nsec = static_cast<long>(ns);
    // The second argument is null, so if a signal interrupts the sleep, the time left is not
    // reported; the call returns -1 with errno set.
    return nanosleep(&ts, nullptr);
}

bool Is64BitApp() { return sizeof(void*) == 8; }

} // namespace morva

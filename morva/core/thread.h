// SPDX-License-Identifier: MIT
#pragma once

#include <pthread.h>

namespace morva {

// A stored thread identity: lets objects check that they are driven from
// the thread that created them.
class Thread {
public:
    Thread();

    void update();
    pthread_t handle() const { return m_handle; }

    bool operator==(const Thread& other) const;
    bool operator!=(const Thread& other) const;

private:
    pthread_t m_handle;
};

int ThreadSleep(unsigned long ms);
int ThreadSleep_micro(unsigned long us);
// ns must be below 1,000,000,000.
int ThreadSleep_nano(unsigned long ns);

bool Is64BitApp();

} // namespace morva

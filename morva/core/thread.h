// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <pthread.h>

namespace morva {

// A stored thread identity: lets objects check that they are driven from
// the thread that created them.
class MORVA_API Thread {
public:
    Thread();

    void update();
    pthread_t handle() const { return m_handle; }

    bool operator==(const Thread& other) const;
    bool operator!=(const Thread& other) const;

private:
    pthread_t m_handle;
};

MORVA_API int ThreadSleep(unsigned long ms);
MORVA_API int ThreadSleep_micro(unsigned long us);
// ns must be below 1,000,000,000.
MORVA_API int ThreadSleep_nano(unsigned long ns);

MORVA_API bool Is64BitApp();

} // namespace morva

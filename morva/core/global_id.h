// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/thread_lock.h>

namespace morva {

// One process-wide counter for every identified object; the first id is 2.
class GlobalId {
public:
    static GlobalId* get();

    int id();
    // Without the lock: only for single-threaded callers.
    int id_fast();

private:
    GlobalId() = default;
    int m_counter = 1;
    ThreadLock m_lock;
};

int GenId();

} // namespace morva

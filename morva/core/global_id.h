// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <morva/core/thread_lock.h>

namespace morva {

// One process-wide counter for every identified object; the first id is 2.
class MORVA_API GlobalId {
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

MORVA_API int GenId();

} // namespace morva

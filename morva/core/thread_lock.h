// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

namespace morva {

// Non-recursive mutex; set up lazily so that static instances need no
// initialisation order.
class MORVA_API ThreadLock {
public:
    ThreadLock();
    ~ThreadLock();
    ThreadLock(const ThreadLock&) = delete;
    ThreadLock& operator=(const ThreadLock&) = delete;

    void acquire();
    void release();

private:
    struct ThreadLockData;
    ThreadLockData* m_data;
};

// Holds a lock for the life of a scope.
class MORVA_API ThreadLockGuard {
public:
    explicit ThreadLockGuard(ThreadLock& lock) : m_lock(lock) { m_lock.acquire(); }
    ~ThreadLockGuard() { m_lock.release(); }
    ThreadLockGuard(const ThreadLockGuard&) = delete;
    ThreadLockGuard& operator=(const ThreadLockGuard&) = delete;

private:
    ThreadLock& m_lock;
};

} // namespace morva

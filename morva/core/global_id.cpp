// SPDX-License-Identifier: MIT
#include <morva/core/global_id.h>

namespace morva {

GlobalId* GlobalId::get()
{
    static GlobalId* instance = new GlobalId;
    return instance;
}

// The lock serialises the increment, so each caller gets a distinct id.
int GlobalId::id()
{
    ThreadLockGuard guard(m_lock);
    return ++m_counter;
}

int GlobalId::id_fast() { return ++m_counter; }

// Uses the locked path.
int GenId() { return GlobalId::get()->id(); }

} // namespace morva

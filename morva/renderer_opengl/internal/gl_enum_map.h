// SPDX-License-Identifier: MIT
#pragma once

// Translation of the engine's enumerations into OpenGL values: one table per
// enumeration, indexed by its values, whose size is checked against the
// enumeration's count where the table is defined.

#include <atomic>
#include <cstddef>

namespace morva {

// Logs one error for the first value outside its enumeration that a
// translation meets; later ones stay quiet, so a bad value set every frame
// cannot flood the log. The caller then uses the documented fallback.
class UnknownEnumReport {
public:
    explicit UnknownEnumReport(const char* enum_name) : m_name(enum_name) {}
    void report(long value);

private:
    const char* m_name;
    std::atomic<bool> m_reported{false};
};

// table[value - first], or the fallback (reported once) for a value outside the table.
template <typename T, size_t N>
T map_enum(const T (&table)[N], long value, const T& fallback, UnknownEnumReport& unknown, long first = 0)
{
    const long index = value - first;
    if (index >= 0 && index < static_cast<long>(N))
        return table[index];
    unknown.report(value);
    return fallback;
}

} // namespace morva

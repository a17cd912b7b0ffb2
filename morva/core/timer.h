// SPDX-License-Identifier: MIT
#pragma once

#include <morva/core/export.h>

#include <cstdint>
#include <ctime>

namespace morva {

// Wall-clock and CPU stopwatch, started at construction and by reset().
class MORVA_API Timer {
public:
    Timer();

    void reset();
    uint64_t getMilliseconds();
    uint64_t getMicroseconds();
    uint64_t getMillisecondsCPU();
    uint64_t getMicrosecondsCPU();

private:
    clock_t m_cpu_start;
    long m_start_sec;
    long m_start_usec;
    double m_last_elapsed;
};

} // namespace morva

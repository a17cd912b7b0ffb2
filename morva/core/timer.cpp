// SPDX-License-Identifier: MIT
#include <morva/core/timer.h>

#include <sys/time.h>

namespace morva {

Timer::Timer() { reset(); }

void Timer::reset()
{
    // Processor time from clock() and wall time from gettimeofday restart together, so the CPU and
    // wall readings measure from the same moment.
    m_cpu_start = clock();
    timeval tv;
    gettimeofday(&tv, nullptr);
    m_start_sec = tv.tv_sec;
    m_start_usec = tv.tv_usec;
    m_last_elapsed = 0.0;
}

uint64_t Timer::getMilliseconds()
{
    timeval now;
    gettimeofday(&now, nullptr);
    // Seconds and microseconds are subtracted separately, and a negative microsecond difference is
    // offset by the seconds term. For a start of 1 s 900000 us and a now of 3 s 100000 us: 2000 -
    // 800 = 1200 ms.
    m_last_elapsed = (now.tv_sec - m_start_sec) * 1000.0 + (now.tv_usec - m_start_usec) * 0.001;
    return static_cast<uint64_t>(m_last_elapsed);
}

uint64_t Timer::getMicroseconds()
{
    timeval now;
    gettimeofday(&now, nullptr);
    m_last_elapsed = (now.tv_sec - m_start_sec) * 1000000.0 + static_cast<double>(now.tv_usec - m_start_usec);
    return static_cast<uint64_t>(m_last_elapsed);
}

uint64_t Timer::getMillisecondsCPU()
{
    float ticks = static_cast<float>(clock() - m_cpu_start);
    // POSIX fixes CLOCKS_PER_SEC at 1,000,000, so the tick difference is in microseconds, and
    // dividing by 1000 gives milliseconds.
    return static_cast<uint64_t>(ticks / 1000.0);
}

uint64_t Timer::getMicrosecondsCPU()
{
    float ticks = static_cast<float>(clock() - m_cpu_start);
    return static_cast<uint64_t>(ticks);
}

} // namespace morva

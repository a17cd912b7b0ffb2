// SPDX-License-Identifier: MIT
#include <morva/core/global_id.h>
#include <morva/core/thread.h>
#include <morva/core/thread_lock.h>
#include <morva/core/timer.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <thread>
#include <vector>

using namespace morva;

namespace {

TEST(GlobalIdTest, FreshProcessStartsAtTwo)
{
    // MORVA_GENID_PROBE is run as a separate process that prints three GenId values, so the
    // numbering is checked in a process where no other code has taken an id first.
    FILE* probe = popen(MORVA_GENID_PROBE, "r");
    ASSERT_NE(probe, nullptr);
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(fscanf(probe, "%d %d %d", &a, &b, &c), 3);
    EXPECT_EQ(pclose(probe), 0);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 4);
}

TEST(GlobalIdTest, IdsAreUniqueAcrossThreads)
{
    constexpr int kThreads = 4;
    constexpr int kIds = 5000;
    std::vector<std::vector<int>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&got, t] {
            for (int i = 0; i < kIds; ++i)
                got[t].push_back(GenId());
        });
    for (auto& th : threads)
        th.join();
    std::set<int> all;
    for (auto& v : got)
        all.insert(v.begin(), v.end());
    // The set reaches 20000 entries only if no id was handed out twice, whether within one thread
    // or across threads.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kIds));
}

TEST(ThreadLockTest, SerialisesCriticalSections)
{
    ThreadLock lock;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                ThreadLockGuard guard(lock);
                // Reading and writing in two steps means that without the lock, interleaved
                // threads would lose increments and the count would fall short of 4 × 20000.
                long v = counter;
                counter = v + 1;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter, 80000);
}

TEST(ThreadTest, IdentityComparison)
{
    // Two Threads made on the same thread compare equal; update appears to rebind a Thread to
    // whichever thread calls it, so calling it here matches them again.
    Thread here;
    Thread again;
    EXPECT_TRUE(here == again);
    Thread other_value;
    std::thread([&] { other_value.update(); }).join();
    EXPECT_TRUE(here != other_value);
    other_value.update();
    EXPECT_TRUE(here == other_value);
}

TEST(TimerTest, MeasuresSleepsAndResets)
{
    Timer timer;
    EXPECT_EQ(ThreadSleep(20), 0);
    uint64_t ms = timer.getMilliseconds();
    uint64_t us = timer.getMicroseconds();
    EXPECT_GE(ms, 20u);
    EXPECT_GE(us, 20000u);
    // Microseconds are read after milliseconds from the same start, so dividing them by 1000 gives
    // at least the milliseconds.
    EXPECT_GE(us / 1000, ms);
    EXPECT_EQ(ThreadSleep_micro(1000), 0);
    EXPECT_EQ(ThreadSleep_nano(1000000), 0);
    // Reset starts the count again: what is read right after it is far
    // below what had run up before it (at least 122 ms).
    EXPECT_EQ(ThreadSleep(100), 0);
    const uint64_t before_reset = timer.getMicroseconds();
    // The sleeps add up to 20 + 1 + 1 + 100 ms, which gives the 122 ms floor.
    ASSERT_GE(before_reset, 122000u);
    timer.reset();
    EXPECT_LT(timer.getMicroseconds(), before_reset / 2);

    // CPU time: busy work shows up, a sleep mostly does not.
    timer.reset();
    // Volatile stops the compiler from removing the loop, so it really spends CPU time for the
    // timer to count.
    volatile double sink = 0;
    for (int i = 0; i < 20000000; ++i)
        sink = sink + i * 0.5;
    uint64_t cpu_ms = timer.getMillisecondsCPU();
    uint64_t cpu_us = timer.getMicrosecondsCPU();
    EXPECT_GT(cpu_us, 0u);
    EXPECT_LE(cpu_ms, cpu_us / 1000);
    // Read one after the other, the CPU milliseconds and microseconds agree to within 5 ms.
    EXPECT_GE(cpu_ms + 5, cpu_us / 1000);
}

} // namespace

// SPDX-License-Identifier: MIT
// The manager stopped and started again while other threads log through
// it and through the engine's log helper: every entry is written or dropped, none reaches a deleted log (the
// sanitizer build is the judge of that).
#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

using namespace morva;
using morva_test::TempDir;

namespace {

constexpr int kLoggingThreads = 8;
constexpr int kStopStartRounds = 200;

void log_every_way(int thread, int entry)
{
    LogMgr* mgr = LogMgr::get();
    switch (entry % 7) {
    case 0:
        mgr->trace("plain entry");
        break;
    case 1:
        mgr->tracef("thread %d entry %d", thread, entry);
        break;
    case 2:
        mgr->tracef_warning("thread %d warning %d", thread, entry);
        break;
    case 3:
        mgr->trace_error("an error");
        break;
    case 4:
        mgr->simple_tracef("thread %d simple %d", thread, entry);
        break;
    case 5:
        // The engine's own lines, the server's client threads' among them.
        log_line(LOG_LEVEL_INFO, "morva::Test", "thread %d entry %d", thread, entry);
        break;
    default:
        mgr->tracef_debug("thread %d debug %d", thread, entry);
        break;
    }
}

} // namespace

TEST(LogMgrShutdown, StopWhileEightThreadsLogIsSafe)
{
    TempDir dir;
    const std::string path = dir.file("shutdown.log");
    LogMgr* mgr = LogMgr::get();
    ASSERT_EQ(mgr->start(path.c_str(), true), 1);

    std::atomic<bool> done{false};
    std::atomic<long> entries{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kLoggingThreads; ++t) {
        threads.emplace_back([t, &done, &entries] {
            for (int i = 0; !done.load(); ++i) {
                log_every_way(t, i);
                entries.fetch_add(1);
            }
        });
    }
    for (int round = 0; round < kStopStartRounds; ++round) {
        // Let the threads get going between the switches.
        const long seen = entries.load();
        while (entries.load() < seen + kLoggingThreads)
            std::this_thread::yield();
        EXPECT_EQ(mgr->stop(), 1);
        EXPECT_EQ(mgr->get_default_log(), nullptr);
        ASSERT_EQ(mgr->start(path.c_str(), true), 1);
        if (round % 2 == 0) {
            EXPECT_TRUE(mgr->kill_log(mgr->create_log(dir.file("side.log").c_str(), true)));
        }
    }
    done = true;
    for (std::thread& t : threads)
        t.join();
    mgr->trace("last entry");
    EXPECT_EQ(mgr->stop(), 1);

    // The log after the last start holds whole lines only.
    std::ifstream in(path);
    std::string line;
    bool last_seen = false;
    while (std::getline(in, line)) {
        last_seen = last_seen || line.find("last entry") != std::string::npos;
        EXPECT_TRUE(line.find("thread ") != std::string::npos || line.find("entry") != std::string::npos ||
                    line.find("error") != std::string::npos)
            << line;
    }
    EXPECT_TRUE(last_seen);
    // Logging after the stop is dropped, not a crash.
    mgr->tracef("after the stop %d", 1);
    mgr->trace_warning("after the stop");
}

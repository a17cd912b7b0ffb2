// SPDX-License-Identifier: MIT
// Log lines per second written to a file, from one and from four threads.
// Every line is flushed on its own, so this measures the real cost a
// busy engine pays for its log.
#include <morva/core/log.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

using namespace morva;

namespace {

std::string bench_log_path() { return "/tmp/morva-bench-log-" + std::to_string(getpid()) + ".txt"; }

void BM_LogLinesToFile(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        LogMgr::get()->stop();
        LogMgr::get()->start(bench_log_path().c_str(), true);
    }
    int i = 0;
    for (auto _ : state)
        LogMgr::get()->tracef("frame %d: draw calls %d, triangles %d", i++, 120, 48000);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        LogMgr::get()->stop();
        std::remove(bench_log_path().c_str());
    }
}
BENCHMARK(BM_LogLinesToFile)->Threads(1)->Threads(4)->UseRealTime();

void BM_LogLinesFiltered(benchmark::State& state)
{
    LogMgr::get()->stop();
    LogMgr::get()->start(bench_log_path().c_str(), true);
    for (auto _ : state)
        LogMgr::get()->tracef_debug("dropped by the threshold %d", 1);
    state.SetItemsProcessed(state.iterations());
    LogMgr::get()->stop();
    std::remove(bench_log_path().c_str());
}
BENCHMARK(BM_LogLinesFiltered);

} // namespace

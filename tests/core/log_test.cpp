// SPDX-License-Identifier: MIT
#include <morva/core/core.h>
#include <morva/core/internal/log_line.h>
#include <morva/core/log.h>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

using namespace morva;
using morva_test::TempDir;

namespace {

// getline drops each '\n', and a final newline does not produce an empty last element.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line))
        lines.push_back(line);
    return lines;
}

struct Collected {
    std::vector<std::string> lines;
    // A plain function adapter for the log callback: self is the user pointer given to
    // set_trace_callback.
    static void on_line(const char* line, void* self)
    {
        static_cast<Collected*>(self)->lines.emplace_back(line);
    }
};

// Groups 1-6 are date and time, group 7 is the ten-digit line counter, group 8 is the optional
// marker (empty when absent) and group 9 is the text. The stamp "YYYY:MM:DD@hh:mm:ss(nnnnnnnnnn)"
// is 19 + 12 = 31 characters.
const std::regex
    kStamped(R"(^(\d{4}):(\d{2}):(\d{2})@(\d{2}):(\d{2}):(\d{2})\((\d{10})\)( <[*! o]> )?(.*)$)");

// Every test starts and ends with a stopped manager: it is a process-wide singleton.
class LogTest : public ::testing::Test {
protected:
    // The manager is stopped on both sides of each test, so no default log is left over from an
    // earlier test.
    void SetUp() override { LogMgr::get()->stop(); }
    void TearDown() override { LogMgr::get()->stop(); }

    Log* start_log(bool enabled = true)
    {
        LogMgr::get()->start(path.c_str(), enabled);
        Log* log = LogMgr::get()->get_default_log();
        // The callback is attached to the default log right after start, so it sees the lines
        // written later in the test.
        log->set_trace_callback(&Collected::on_line, &collected);
        return log;
    }

    // dir must be declared before path: members initialise in declaration order, and path is built
    // from dir.
    TempDir dir;
    std::string path = dir.file("log.txt");
    Collected collected;
};

TEST_F(LogTest, StampedLineFormatInFileAndCallback)
{
    start_log();
    LogMgr::get()->trace("hello");
    LogMgr::get()->tracef_warning("value %d", 42);
    LogMgr::get()->trace_error("bad");
    LogMgr::get()->stop();

    std::vector<std::string> file_lines = split_lines(morva_test::read_file(path));
    ASSERT_EQ(file_lines.size(), 3u);
    // Callback lines equal the file lines without the newline.
    ASSERT_EQ(collected.lines, file_lines); // callback gets the same text, without the newline

    const char* markers[] = {" < > ", " <!> ", " <*> "};
    const char* texts[] = {"hello", "value 42", "bad"};
    time_t now = time(nullptr);
    tm t;
    localtime_r(&now, &t);
    for (size_t i = 0; i < 3; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(file_lines[i], m, kStamped)) << file_lines[i];
        // Only the year is compared with the current time; the month is only range-checked.
        EXPECT_EQ(std::stoi(m[1]), t.tm_year + 1900);
        EXPECT_GE(std::stoi(m[2]), 1);
        EXPECT_LE(std::stoi(m[2]), 12);
        // The counter starts at 1 for each start and counts the stamped lines: 1, 2, 3 here.
        EXPECT_EQ(std::stoi(m[7]), static_cast<int>(i + 1));
        EXPECT_EQ(m[8].str(), markers[i]);
        EXPECT_EQ(m[9].str(), texts[i]);
    }
    // The last line also ends with a newline.
    EXPECT_EQ(morva_test::read_file(path).back(), '\n');
}

TEST_F(LogTest, ThresholdAndMarkersPerLevel)
{
    Log* log = start_log();
    // Debug is below the default threshold.
    LogMgr::get()->trace_debug("dropped");
    EXPECT_TRUE(collected.lines.empty());

    log->set_trace_level_threshold(LOG_LEVEL_DEBUG);
    LogMgr::get()->trace_debug("kept");
    // Level 0 passes a DEBUG threshold and gets no marker, so group 8 is empty.
    log->trace(static_cast<LOG_LEVEL>(0), "level zero");
    // With an ERROR threshold, a warning is dropped and an error is kept.
    log->set_trace_level_threshold(LOG_LEVEL_ERROR);
    LogMgr::get()->trace_warning("dropped too");
    LogMgr::get()->trace_error("error");

    ASSERT_EQ(collected.lines.size(), 3u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(collected.lines[0], m, kStamped));
    // Dropped lines take no counter value, so the first kept line is still 1.
    EXPECT_EQ(m[7].str(), "0000000001"); // the dropped debug line did not count
    EXPECT_EQ(m[8].str(), " <o> ");
    ASSERT_TRUE(std::regex_match(collected.lines[1], m, kStamped));
    EXPECT_EQ(m[8].str(), "");
    EXPECT_EQ(m[9].str(), "level zero");
    ASSERT_TRUE(std::regex_match(collected.lines[2], m, kStamped));
    EXPECT_EQ(m[8].str(), " <*> ");
}

// The engine's own lines: "tag - text" at the given level, the text alone
// without a tag, nothing below the threshold or without a log.
TEST_F(LogTest, EngineLinesCarryTheirTagAndLevel)
{
    // Before any start there is no default log, and the line is dropped silently.
    log_line(LOG_LEVEL_ERROR, "morva::Nowhere", "no log yet %d", 1);
    Log* log = start_log();
    log_line(LOG_LEVEL_WARNING, "morva::Kernel", "Plugin (%s) not loaded.", "x.so");
    // A null tag gives the text alone, without " - ".
    log_line(LOG_LEVEL_INFO, nullptr, "%s started up ok.", "morva");
    // log_text writes its text literally, so '%' is not read as a format; an empty tag behaves
    // like a null one.
    log_text(LOG_LEVEL_ERROR, "", "100% literal");
    log_line(LOG_LEVEL_DEBUG, "morva::Kernel", "dropped");
    log->set_trace_level_threshold(LOG_LEVEL_DEBUG);
    log_text(LOG_LEVEL_DEBUG, "OpenGL renderer", "kept");
    // A null format writes nothing.
    log_line(LOG_LEVEL_ERROR, "morva::Kernel", nullptr);

    const std::vector<std::pair<std::string, std::string>> expected = {
        {" <!> ", "morva::Kernel - Plugin (x.so) not loaded."},
        {" < > ", "morva started up ok."},
        {" <*> ", "100% literal"},
        {" <o> ", "OpenGL renderer - kept"},
    };
    ASSERT_EQ(collected.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(collected.lines[i], m, kStamped)) << collected.lines[i];
        EXPECT_EQ(m[8].str(), expected[i].first);
        EXPECT_EQ(m[9].str(), expected[i].second);
    }
}

TEST_F(LogTest, DisabledLogWritesNothingAndCreatesNoFile)
{
    // core::log_start leaves the log disabled, so nothing is written and no file is created.
    core::log_start(path.c_str());
    core::log_set_callback(&Collected::on_line, &collected);
    core::log_trace("invisible");
    core::log_trace_error("invisible");
    EXPECT_TRUE(collected.lines.empty());
    EXPECT_FALSE(morva_test::file_exists(path));

    core::log_enable(true);
    core::log_trace("visible");
    EXPECT_EQ(collected.lines.size(), 1u);
    // Enabling lets the next line through, and the file is created on that first write.
    EXPECT_TRUE(morva_test::file_exists(path));
}

TEST_F(LogTest, SimpleTraceIsPlainAndLeavesCountersConsecutive)
{
    start_log();
    LogMgr::get()->trace("one");
    LogMgr::get()->simple_tracef("plain %s", "text");
    LogMgr::get()->trace("two");
    LogMgr::get()->stop();

    std::vector<std::string> lines = split_lines(morva_test::read_file(path));
    ASSERT_EQ(lines.size(), 3u);
    // simple_tracef writes no stamp or marker; the callback receives the text with its newline,
    // unlike stamped lines.
    EXPECT_EQ(lines[1], "plain text");
    EXPECT_EQ(collected.lines[1], "plain text\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, kStamped));
    EXPECT_EQ(m[7].str(), "0000000001");
    ASSERT_TRUE(std::regex_match(lines[2], m, kStamped));
    // The plain line takes no counter value, so the stamped lines are 1 and 2.
    EXPECT_EQ(m[7].str(), "0000000002");
}

TEST_F(LogTest, NullTextsAndFormatsAreIgnored)
{
    Log* log = start_log();
    // Each entry point ignores a null text or format instead of writing an empty line.
    LogMgr::get()->trace(nullptr);
    LogMgr::get()->tracef(nullptr);
    LogMgr::get()->simple_trace(nullptr);
    log->trace(LOG_LEVEL_INFO, nullptr);
    log->tracef(LOG_LEVEL_INFO, nullptr);
    EXPECT_TRUE(collected.lines.empty());
}

TEST_F(LogTest, FormattedTextIsCutAt65535Characters)
{
    Log* log = start_log();
    std::string big(70000, 'x');
    LogMgr::get()->tracef("%s", big.c_str());
    log->simple_tracef(LOG_LEVEL_INFO, "%s", big.c_str());
    ASSERT_EQ(collected.lines.size(), 2u);
    // The stamp is 31 characters, the marker 5.
    EXPECT_EQ(collected.lines[0].substr(31, 5), " < > ");
    EXPECT_EQ(collected.lines[0].size() - 36, 65535u);
    // The plain line is 65535 characters of text plus the newline the callback receives.
    EXPECT_EQ(collected.lines[1].size(), 65536u); // text plus its newline
}

TEST_F(LogTest, StopSilencesAndRestartTruncates)
{
    start_log();
    LogMgr::get()->trace("first run");
    LogMgr::get()->stop();
    // After stop() the default log is gone, and tracing through the manager is dropped.
    EXPECT_EQ(LogMgr::get()->get_default_log(), nullptr);
    LogMgr::get()->trace("nowhere");

    start_log();
    LogMgr::get()->trace("second run");
    LogMgr::get()->stop();
    std::vector<std::string> lines = split_lines(morva_test::read_file(path));
    ASSERT_EQ(lines.size(), 1u);
    // The restart truncated the file and reset the counter to 1.
    EXPECT_NE(lines[0].find("(0000000001) < > second run"), std::string::npos);
}

TEST_F(LogTest, AppendModeKeepsEarlierLinesAcrossClose)
{
    Log* log = start_log();
    log->set_append_mode(true);
    log->trace(LOG_LEVEL_INFO, "a");
    log->close();
    // Writing after close() reopens the file; in append mode "a" is kept.
    log->trace(LOG_LEVEL_INFO, "b");
    log->set_append_mode(false);
    log->close();
    log->trace(LOG_LEVEL_INFO, "c");
    std::vector<std::string> lines = split_lines(morva_test::read_file(path));
    // Once append mode is off, the reopen truncates the file, removing "a" and "b".
    ASSERT_EQ(lines.size(), 1u); // the non-append reopen truncated
    EXPECT_NE(lines[0].find("c"), std::string::npos);
}

TEST_F(LogTest, ManagerLogsByFilename)
{
    start_log();
    LogMgr* mgr = LogMgr::get();
    // A null filename returns the default log instead of creating one.
    EXPECT_EQ(mgr->create_log(nullptr, true), mgr->get_default_log());

    std::string other = dir.file("other.txt");
    Log* a = mgr->create_log(other.c_str(), true);
    ASSERT_NE(a, nullptr);
    // A second log on the same file would truncate the first one's lines.
    EXPECT_EQ(mgr->create_log(other.c_str(), false), a);
    a->trace(LOG_LEVEL_INFO, "kept");

    // The default log stays owned by the manager until stop().
    EXPECT_FALSE(mgr->kill_log(mgr->get_default_log()));
    mgr->trace("default still alive");
    // The count is 1 because the default log still delivered "default still alive" after the
    // refused kill.
    EXPECT_EQ(collected.lines.size(), 1u);

    EXPECT_FALSE(mgr->kill_log(nullptr));
    // kill_log refuses null, the default log and logs the manager did not create, such as the
    // stray one below; killing a leaves its line in its file.
    EXPECT_TRUE(mgr->kill_log(a));
    EXPECT_NE(morva_test::read_file(other).find("kept"), std::string::npos);

    Log stray;
    stray.set_filename(dir.file("stray.txt").c_str());
    EXPECT_FALSE(mgr->kill_log(&stray));
}

TEST_F(LogTest, LogWithoutFilenameStillCallsBack)
{
    // A log with no filename still delivers lines to its callback.
    Log log;
    Collected c;
    log.enable();
    log.set_trace_callback(&Collected::on_line, &c);
    log.trace(LOG_LEVEL_INFO, "no file");
    EXPECT_EQ(c.lines.size(), 1u);
}

TEST_F(LogTest, ConcurrentWritersNeverTearOrReorderLines)
{
    start_log();
    constexpr int kThreads = 8;
    constexpr int kLines = 10000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                LogMgr::get()->tracef("thread %d line %d end", t, i);
        });
    for (std::thread& th : threads)
        th.join();
    LogMgr::get()->stop();

    std::vector<std::string> lines = split_lines(morva_test::read_file(path));
    // 8 threads times 10000 lines gives 80000 lines, so no line was lost or merged with another.
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    std::vector<std::vector<bool>> seen(kThreads, std::vector<bool>(kLines, false));
    std::vector<int> last_of_thread(kThreads, -1);
    const std::regex body(R"(thread (\d+) line (\d+) end)");
    long previous = 0;
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, kStamped)) << line;
        long counter = std::stol(m[7]);
        // Counters follow each other with no gap in file order, so each line's number and its
        // place in the file come from the same step.
        ASSERT_EQ(counter, previous + 1);
        previous = counter;
        std::string text = m[9];
        std::smatch b;
        ASSERT_TRUE(std::regex_match(text, b, body)) << line;
        int t = std::stoi(b[1]);
        int i = std::stoi(b[2]);
        // seen catches duplicates, and last_of_thread checks that each thread's lines keep their
        // order.
        ASSERT_FALSE(seen[t][i]);
        seen[t][i] = true;
        ASSERT_GT(i, last_of_thread[t]);
        last_of_thread[t] = i;
    }
}

} // namespace

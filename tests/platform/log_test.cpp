// The log's capture: bounded, and safe to write from worker threads while the main thread reads.
// The files the game appends its records to (log, analytics, attribution) stay bounded too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/analytics/analytics.h"
#include "platform/log/append_file.h"
#include "platform/log/log.h"

using platform::Log;

namespace {

TEST(LogCapture, KeepsOnlyTheNewestLinesWhenNobodyTakesThem) {
    Log::SetEcho(false);
    Log::TakeLines();
    const size_t written = Log::kCapturedLines * 3;
    for (size_t i = 0; i < written; ++i) Log::Write("line " + std::to_string(i));
    auto lines = Log::TakeLines();
    ASSERT_EQ(lines.size(), Log::kCapturedLines);
    EXPECT_EQ(lines.front(), "line " + std::to_string(written - Log::kCapturedLines));
    EXPECT_EQ(lines.back(), "line " + std::to_string(written - 1));
    EXPECT_TRUE(Log::TakeLines().empty());
}

TEST(LogCapture, LinesFromWorkerThreadsArriveWholeWhileTheMainThreadTakesThem) {
    Log::SetEcho(false);
    Log::TakeLines();
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                Log::Error("worker " + std::to_string(t) + " line " + std::to_string(i));
        });
    size_t taken = 0;
    auto take = [&] {
        for (auto& l : Log::TakeLines()) {
            EXPECT_EQ(l.rfind("error: worker ", 0), 0u) << l;
            ++taken;
        }
    };
    for (int i = 0; i < 50; ++i) take();
    for (auto& w : workers) w.join();
    take();
    EXPECT_EQ(taken, 800u);
}

namespace fs = std::filesystem;

std::vector<std::string> LinesOf(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class AppendFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/wriggle-append-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Past its bound the file starts again and the one before is kept beside it: the two together
// end with every line of the latest stretch, in order, and neither is ever over the bound.
TEST_F(AppendFiles, StartAgainPastTheirBoundKeepingTheFileBefore) {
    fs::path file = dir / "records.jsonl";
    {
        std::ofstream(file) << std::string(90, 'x') << '\n';  // left by an earlier run: 91 bytes
    }
    platform::AppendFile out(file.string(), 100);
    std::vector<std::string> written;
    for (int i = 0; i < 40; ++i) {
        written.push_back("line " + std::to_string(100 + i));  // 9 bytes with its line break
        ASSERT_TRUE(out.Append(written.back()));
        EXPECT_LE(fs::file_size(file), 100u);
        if (fs::exists(file.string() + ".1")) {
            EXPECT_LE(fs::file_size(file.string() + ".1"), 100u);
        }
    }
    // The earlier run's line went with the first rotation, since the first new line did not fit.
    auto older = LinesOf(file.string() + ".1"), newer = LinesOf(file);
    ASSERT_FALSE(newer.empty());
    EXPECT_EQ(newer.back(), written.back());
    std::vector<std::string> both(older);
    both.insert(both.end(), newer.begin(), newer.end());
    ASSERT_GE(both.size(), 12u);
    EXPECT_TRUE(std::equal(both.begin(), both.end(), written.end() - static_cast<long>(both.size())));
}

TEST_F(AppendFiles, TheLogFileStaysBounded) {
    fs::path file = dir / "wriggle.log";
    Log::SetEcho(false);
    Log::SetFile(file.string());
    const std::string line(99, 'l');
    for (size_t i = 0; i < platform::AppendFile::kMaxBytes * 3 / 2 / 100; ++i) Log::Write(line);
    Log::Write("the last line");
    Log::SetFile("");
    Log::TakeLines();
    EXPECT_LE(fs::file_size(file), platform::AppendFile::kMaxBytes);
    EXPECT_GT(fs::file_size(file.string() + ".1"), platform::AppendFile::kMaxBytes - 100);
    EXPECT_EQ(LinesOf(file).back(), "the last line");
}

// The analytics file keeps the newest events in memory for the runner's dumps, not all of them.
TEST_F(AppendFiles, AnalyticsKeepsOnlyItsNewestEventsInMemory) {
    platform::FileAnalytics analytics((dir / "analytics.jsonl").string());
    const size_t logged = platform::FileAnalytics::kRecentEvents + 5;
    for (size_t i = 0; i < logged; ++i) analytics.LogEvent("event " + std::to_string(i), {});
    const auto& kept = analytics.recent.events;
    ASSERT_EQ(kept.size(), platform::FileAnalytics::kRecentEvents);
    EXPECT_EQ(kept.front().name, "event 5");
    EXPECT_EQ(kept.back().name, "event " + std::to_string(logged - 1));
    EXPECT_EQ(LinesOf(dir / "analytics.jsonl").size(), logged);
}

}  // namespace

// The log's capture: bounded, and safe to write from worker threads while the main thread reads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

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

}  // namespace

// Reading a large level text, as the game's start-up check and the solver's reader do: one record
// whose hint list holds N steps, up to a text of the 64 MiB data-file limit. The time per byte
// stays flat as N grows (the readers are linear); the game must start on the largest text it
// accepts within 2 s.
//
//   ./build/release/bench/level_text_bench
#include <benchmark/benchmark.h>

#include <string>

#include "levels/data_map.h"
#include "rules/file_limits.h"
#include "wriggle_solver/model.h"

namespace {

// A playable record ("aH.E." over a floor) with its hint list padded to about `bytes` bytes.
std::string LevelTextOf(size_t bytes) {
    std::string text =
        "[{\"id\":1,\"width\":5,\"height\":3,\"bricks\":[{\"x\":0,\"y\":0,\"id\":1},{\"x\":1,\"y\":0,\"id\":"
        "1},"
        "{\"x\":0,\"y\":1,\"id\":6},{\"x\":1,\"y\":1,\"id\":5},{\"x\":3,\"y\":1,\"id\":8}],\"hints\":[";
    const std::string step = "{\"x\":2,\"y\":1,\"d\":3},";
    text.reserve(bytes + 64);
    while (text.size() + step.size() + 4 < bytes) text += step;
    text += "{\"x\":3,\"y\":1,\"d\":3}]}]";
    return text;
}

const size_t kSizes[] = {1 << 20, 8 << 20, limits::kDataFileBytes - 1024};

void BM_GameCheck(benchmark::State& state) {
    const std::string text = LevelTextOf(kSizes[state.range(0)]);
    for (auto _ : state) {
        LevelTextCheck check = CheckLevelText(text);
        if (!check.readable) state.SkipWithError(check.error.c_str());
        benchmark::DoNotOptimize(check);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GameCheck)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SolverRead(benchmark::State& state) {
    const std::string text = LevelTextOf(kSizes[state.range(0)]);
    for (auto _ : state) {
        solver::LevelText levels = solver::ReadLevelText(text);
        if (!levels.error.empty()) state.SkipWithError(levels.error.c_str());
        benchmark::DoNotOptimize(levels);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SolverRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

// Solver speed: states searched per second on the shipped levels and on a large generated board.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "compact_engine.h"
#include "wriggle_solver/model.h"
#include "wriggle_solver/search.h"

namespace {

using solver::Level;

// Every shipped level solved once per iteration; counters give states expanded per second.
void BM_ShippedLevels(benchmark::State& state) {
    const solver::LevelText text = solver::LoadLevelFile(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json");
    if (!text.error.empty()) {
        state.SkipWithError(text.error.c_str());
        return;
    }
    std::uint64_t expanded = 0;
    for (auto _ : state) {
        for (const solver::LevelRecord& r : text.records) {
            if (!r.level) continue;
            const solver::SearchResult result = solver::Solve(*r.level);
            expanded += result.expanded;
            benchmark::DoNotOptimize(result.moves.data());
        }
    }
    state.counters["states/s"] =
        benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsRate);
    state.counters["ns/state"] = benchmark::Counter(
        static_cast<double>(expanded), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShippedLevels)->Unit(benchmark::kMillisecond);

// A generated board: hilly ground with ledges, stones, apples and thorns scattered, a worm of four
// in the top left heading right and the exit in the top right corner.
struct BoardShape {
    int width, height;
    int ground, highestGround;  // the ground's first height and its most
    int ledges, lowestLedge, longestLedge;
    int ledgeRoom;     // a ledge starts at least this many columns from the right edge
    int highestThing;  // things are scattered from row 1 to height - highestThing
    int stones, apples, thorns;
    int tail;  // the tail's column
};

// Empty, with error set, when the picture does not make a level.
std::optional<Level> GeneratedBoard(const BoardShape& b, std::uint32_t seed, std::string* error) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int kW = b.width, kH = b.height;
    std::vector<std::string> rows(static_cast<std::size_t>(kH),
                                  std::string(static_cast<std::size_t>(kW), '.'));
    auto at = [&](int x, int y) -> char& {
        return rows[static_cast<std::size_t>(kH - 1 - y)][static_cast<std::size_t>(x)];
    };
    int ground = b.ground;
    for (int x = 0; x < kW; ++x) {
        ground = std::clamp(ground + pick(-1, 1), 1, b.highestGround);
        for (int y = 0; y < ground; ++y) at(x, y) = '#';
    }
    for (int i = 0; i < b.ledges; ++i) {
        const int x = pick(0, kW - b.ledgeRoom), y = pick(b.lowestLedge, kH - 4),
                  len = pick(2, b.longestLedge);
        for (int k = 0; k < len; ++k) at(x + k, y) = '#';
    }
    auto scatter = [&](char ch, int count) {
        for (int placed = 0; placed < count;) {
            const int x = pick(0, kW - 1), y = pick(1, kH - b.highestThing);
            if (at(x, y) != '.') continue;
            at(x, y) = ch;
            ++placed;
        }
    };
    scatter('o', b.stones);
    scatter('@', b.apples);
    scatter('^', b.thorns);
    for (int x = b.tail; x < b.tail + 4; ++x) at(x, kH - 1) = '.';
    at(b.tail, kH - 1) = 'c', at(b.tail + 1, kH - 1) = 'b', at(b.tail + 2, kH - 1) = 'a',
                    at(b.tail + 3, kH - 1) = 'H';
    at(kW - 1, kH - 1) = 'E';
    return solver::LevelFromPicture(rows, error);
}

// A 40 x 30 board with many stones and apples, some thorns and an exit out of reach, so the search
// runs until its state limit.
std::optional<Level> LargeBoard(std::uint32_t seed, std::string* error) {
    return GeneratedBoard({.width = 40,
                           .height = 30,
                           .ground = 3,
                           .highestGround = 6,
                           .ledges = 12,
                           .lowestLedge = 8,
                           .longestLedge = 5,
                           .ledgeRoom = 6,
                           .highestThing = 2,
                           .stones = 30,
                           .apples = 30,
                           .thorns = 8,
                           .tail = 2},
                          seed, error);
}

void BM_LargeBoard(benchmark::State& state) {
    std::string error;
    const std::optional<Level> board = LargeBoard(7, &error);
    if (!board) {
        // An empty board would be searched in no time and look fast.
        state.SkipWithError(("the large board does not parse: " + error).c_str());
        return;
    }
    const Level& level = *board;
    solver::SearchOptions options;
    options.maxStates = static_cast<std::uint64_t>(state.range(0));
    std::uint64_t expanded = 0;
    // The thread's own processor time, split: the kernel's part is mostly fresh memory's faults.
    auto times = [] {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        auto ns = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e9 + t.tv_usec * 1e3; };
        return std::pair{ns(u.ru_utime), ns(u.ru_stime)};
    };
    const auto before = times();
    for (auto _ : state) {
        const solver::SearchResult result = solver::Solve(level, options);
        expanded += result.expanded;
        benchmark::DoNotOptimize(result.states);
    }
    const auto after = times();
    if (expanded == 0) state.SkipWithError("the search of the large board expanded no state");
    const double user = after.first - before.first, sys = after.second - before.second;
    state.counters["user ns/state"] = user / static_cast<double>(std::max<std::uint64_t>(expanded, 1));
    state.counters["sys ns/state"] = sys / static_cast<double>(std::max<std::uint64_t>(expanded, 1));
    state.counters["sys share"] = user + sys > 0 ? sys / (user + sys) : 0;
    state.counters["states/s"] =
        benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsRate);
    state.counters["ns/state"] = benchmark::Counter(
        static_cast<double>(expanded), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LargeBoard)->Arg(200000)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);

// A 12 x 16 board as a designer might make one: hilly ground, a few ledges, stones and apples.
std::optional<Level> Board12x16With(int stones, int apples, std::uint32_t seed, std::string* error) {
    return GeneratedBoard({.width = 12,
                           .height = 16,
                           .ground = 2,
                           .highestGround = 4,
                           .ledges = 5,
                           .lowestLedge = 5,
                           .longestLedge = 4,
                           .ledgeRoom = 4,
                           .highestThing = 3,
                           .stones = stones,
                           .apples = apples,
                           .thorns = 0,
                           .tail = 1},
                          seed, error);
}

// Eight stones and two apples: its shortest solution is 43 moves, found after about 5.7 million
// states, the size of proof the editor is meant to give in 2 s.
std::optional<Level> Board12x16(std::string* error) {
    return Board12x16With(8, 2, 24, error);
}

// Resident bytes of this process now, and the most it has had.
std::uint64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}
std::uint64_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

// A 12 x 16 board crowded with stones, with 4 apples, open at the sides as the others: stones pushed
// off an edge onto the worm make the search take wider keys.
std::optional<Level> Board12x16ManyStones(int stones, std::uint32_t seed, std::string* error) {
    return Board12x16With(stones, 4, seed, error);
}

// The bytes of one state's key, as the search stores it.
int KeyBytesOf(const Level& level) {
    std::string why;
    const auto engine = solver::internal::CompactEngine::Build(level, &why);
    return engine ? engine->KeyBytes() : 0;
}

// A search as the editor asks for it: the first search of the process takes its memory fresh,
// later ones reuse what the one before left. bytes/state is the growth of the resident memory
// over the first search, divided by the states it stored: run it alone, since a search before it
// in the process leaves memory that this one reuses.
void SearchAndMeasure(benchmark::State& state, const char* name, const std::optional<Level>& board,
                      const std::string& error, std::uint64_t maxStates, bool mustProve) {
    if (!board) {
        state.SkipWithError((std::string(name) + " does not parse: " + error).c_str());
        return;
    }
    // Measured by the first run of the process only: later ones find the memory taken.
    static double firstSeconds = -1;
    static std::uint64_t grown = 0;
    const std::uint64_t before = ResidentBytes();
    solver::SearchResult result;
    for (auto _ : state) {
        result = solver::Solve(*board, {.maxStates = maxStates});
        if (firstSeconds < 0) {
            firstSeconds = result.seconds;
            grown = PeakResidentBytes() - before;
        }
        benchmark::DoNotOptimize(result.states);
    }
    if (mustProve && result.verdict != solver::Verdict::Solvable)
        state.SkipWithError((std::string(name) + " was not proved").c_str());
    const double states = static_cast<double>(result.states);
    state.counters["states"] = states;
    state.counters["moves"] = static_cast<double>(result.moves.size());
    state.counters["first_s"] = firstSeconds;
    state.counters["peak_MB"] = static_cast<double>(PeakResidentBytes()) / 1e6;
    state.counters["bytes/state"] = static_cast<double>(grown) / states;
    state.counters["near key bytes"] = KeyBytesOf(*board);  // before any widening
}

// The whole proof of the 12 x 16 board.
void BM_Board12x16(benchmark::State& state) {
    std::string error;
    const std::optional<Level> board = Board12x16(&error);
    SearchAndMeasure(state, "the 12x16 board", board, error, 8'000'000, true);
}
BENCHMARK(BM_Board12x16)->Unit(benchmark::kMillisecond)->Iterations(3);

// A crowded board (stones, seed), up to 5 M states: neither is proved by then. With 16 stones the
// search meets a stone beyond the box's margin after about 220,000 states and goes on with the
// stones' places numbered further out (10 bits); the 24 stones of the other stay in the box.
void BM_Board12x16ManyStones(benchmark::State& state) {
    std::string error;
    const std::optional<Level> board = Board12x16ManyStones(
        static_cast<int>(state.range(0)), static_cast<std::uint32_t>(state.range(1)), &error);
    SearchAndMeasure(state, "the crowded 12x16 board", board, error, 5'000'000, false);
}
BENCHMARK(BM_Board12x16ManyStones)
    ->Args({16, 14})
    ->Args({24, 8})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The shipped levels' keys: the longest and the mean, in bytes (a stored state is its key, half a
// byte of its parent's count and its share of the set's 4-byte slots, a quarter to three quarters
// full).
void BM_ShippedLevelKeys(benchmark::State& state) {
    const solver::LevelText text = solver::LoadLevelFile(std::string(WRIGGLE_ASSETS_DIR) + "/levels.json");
    int longest = 0, levels = 0;
    double sum = 0;
    for (auto _ : state) {
        longest = 0, levels = 0, sum = 0;
        for (const solver::LevelRecord& r : text.records) {
            if (!r.level) continue;
            const int bytes = KeyBytesOf(*r.level);
            longest = std::max(longest, bytes);
            sum += bytes;
            ++levels;
        }
    }
    state.counters["levels"] = levels;
    state.counters["longest key"] = longest;
    state.counters["mean key"] = levels ? sum / levels : 0;
}
BENCHMARK(BM_ShippedLevelKeys)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

// The depth figures of a board: a full exploration of its states with the moves between them, a
// backward pass marking the states that can still win, the best-first player, and removals.
#include "wriggle_solver/measures.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <coroutine>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <tuple>
#include <type_traits>
#include <utility>

#include "compact_engine.h"

namespace solver {

namespace {

// A piece of work that pauses now and then (co_yield Pause{}) so that whoever runs it can look at
// the clock and give the thread back: the loops below read as they would in one go, and running
// them in slices changes nothing of what they find. A piece of work made of others runs each of
// them step by step and pauses whenever they do.
struct Pause {};
class Work {
  public:
    struct promise_type {
        std::exception_ptr error;
        Work get_return_object() { return Work(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(Pause) noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    Work(Work&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Work& operator=(Work&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    ~Work() {
        if (handle_) handle_.destroy();
    }
    // Runs on to the next pause; false once the work is done.
    bool Step() {
        if (!handle_ || handle_.done()) return false;
        handle_.resume();
        if (std::exception_ptr e = std::exchange(handle_.promise().error, nullptr)) std::rethrow_exception(e);
        return !handle_.done();
    }
    void Finish() {
        while (Step()) {
        }
    }

  private:
    explicit Work(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    std::coroutine_handle<promise_type> handle_;
};

// How often work pauses: every kPauseUnits units, a state expanded costing kExpandUnits, one
// unpacked kUnpackUnits, any lighter step over a state 1. A pause comes every few hundred
// microseconds of work at most.
constexpr std::uint32_t kPauseUnits = 1u << 12;
constexpr std::uint32_t kExpandUnits = 64;
constexpr std::uint32_t kUnpackUnits = 16;
struct Pace {
    std::uint32_t units = 0;
    bool Due(std::uint32_t cost = 1) {
        units += cost;
        if (units < kPauseUnits) return false;
        units = 0;
        return true;
    }
};
// The time spent on one piece of work: only while it runs, not in the pauses between slices. While
// a slice runs it knows the slice's end, so that a search inside the work can run to it by itself
// (Search::Run keeps to a slice's end as well as the work's steps can): one search pause a slice
// rather than many short ones each with its margin, and a search's rare long step (the set made
// larger) is not taken as the length of every step after it.
class WorkClock {
  public:
    void Start(double seconds = 0) {
        since_ = std::chrono::steady_clock::now();
        until_ = seconds > 0 ? spent_ + seconds : 0;
    }
    void Stop() { spent_ = Spent(), since_.reset(); }
    double Spent() const {
        return spent_ +
               (since_ ? std::chrono::duration<double>(std::chrono::steady_clock::now() - *since_).count()
                       : 0.0);
    }
    // What a search run inside the work may take of this slice (0: no bound, the search's end).
    double Left() const { return until_ > 0 ? std::max(until_ - Spent(), 1e-6) : 0; }
    // How the step now ending went, for RunFor: SliceOver, a search in it stopped at the slice's
    // end; SelfTimed, a search in it ran to its answer within the slice. Neither is a step's length
    // to expect of the next one.
    enum class Step { Counted, SelfTimed, SliceOver };
    void Mark(Step step) const { step_ = step; }
    Step TakeMark() { return std::exchange(step_, Step::Counted); }

  private:
    double spent_ = 0;
    double until_ = 0;
    mutable Step step_ = Step::Counted;
    std::optional<std::chrono::steady_clock::time_point> since_;
};

// The longest steps of the last few slices: what a slice expects of its next step. A step made
// long once by something outside the work (the thread taken away, a collection of the page's
// garbage) or by a one-off piece (memory taken) is forgotten after kSlices slices rather than
// cutting every later slice short; a step that is long by its nature shows again in the next.
class StepLengths {
  public:
    static constexpr std::size_t kSlices = 8;
    void Took(double seconds) { most_[at_] = std::max(most_[at_], seconds); }
    double Longest() const { return *std::max_element(most_.begin(), most_.end()); }
    void NextSlice() {
        at_ = (at_ + 1) % kSlices;
        most_[at_] = 0;
    }

  private:
    std::array<double, kSlices> most_{};
    std::size_t at_ = 0;
};

// Runs work for at most about this many seconds of the clock (0: to its end): it stops before a
// step as long as the longest of the last slices' steps would take it past them, so that a slice
// knows its steps from its start; a step whose search stopped at the slice's end ends it. True once
// the work is done.
bool RunFor(Work& work, WorkClock& clock, bool& done, StepLengths& steps, double seconds) {
    if (done) return true;
    clock.Start(seconds);
    steps.NextSlice();
    const double until = clock.Spent() + seconds;
    for (double at = clock.Spent();;) {
        if ((done = !work.Step())) break;
        const double now = clock.Spent();
        const WorkClock::Step step = clock.TakeMark();
        if (step == WorkClock::Step::SliceOver) break;
        if (step == WorkClock::Step::Counted) steps.Took(now - at);
        at = now;
        if (seconds > 0 && now + steps.Longest() >= until) break;
    }
    clock.Stop();
    return done;
}

struct Graph;
// The pieces of work of the measures are methods of one object without state (`pieces`), not free
// functions: clang 14 cannot build a free coroutine under the undefined-behaviour sanitizer's
// function check together with libFuzzer's coverage (the asan build), and it does not check methods.
struct Pieces {
    template <class T>
    Work MakeRoom(std::vector<T>& v, std::size_t more) const;
    Work Zeros(std::vector<std::uint32_t>& v, std::size_t n) const;
    Work Explore(internal::CompactEngine& engine, const Level& level, const MeasureOptions& options,
                 const WorkClock& clock, Graph& g) const;
    Work KindsOf(const Level& level, internal::CompactEngine& engine, const Graph& g, const Measures& m,
                 int deepTrapSteps, std::uint8_t& kinds) const;
    Work BestFirst(const Level& level, std::uint64_t maxStates, const std::vector<Idea>& forbid,
                   std::uint64_t& taken) const;
    Work Measure(const Level& level, const MeasureOptions& options, const SearchResult* known,
                 const WorkClock& clock, Measures& out) const;
    Work SearchToItsEnd(Search& search, const WorkClock& clock) const;
    Work Removals(const Level& level, int moves, const SearchOptions& options, RemovalBudget total,
                  const WorkClock& clock, std::vector<Removal>& out, bool& stopped) const;
};
constexpr Pieces pieces{};

// What a vector holds moves, when it must, a piece at a time: a large vector moved in one go would
// take a slice many times over.
constexpr std::size_t kMoveBytes = 256 << 10;

// Letting go of an exploration's tens of megabytes takes a millisecond or more in one go, longer
// than a slice may run over. So the large vectors of the measures are taken from a pool of the
// thread and given back to it, up to kKeptBytes in all (more than the page's 500 000-state
// measures use): a run of measures takes its memory once, and nothing is freed in one step.
constexpr std::size_t kKeptBytes = std::size_t{96} << 20;
std::size_t& KeptBytes() {
    thread_local std::size_t bytes = 0;
    return bytes;
}
template <class T>
std::vector<std::vector<T>>& Spares() {
    thread_local std::vector<std::vector<T>> spares;
    return spares;
}
// An empty vector with room for n elements: the smallest kept one that has it, or a new one.
template <class T>
std::vector<T> Fresh(std::size_t n) {
    std::vector<std::vector<T>>& spares = Spares<T>();
    auto best = spares.end();
    for (auto it = spares.begin(); it != spares.end(); ++it)
        if (it->capacity() >= n && (best == spares.end() || it->capacity() < best->capacity())) best = it;
    std::vector<T> v;
    if (best != spares.end()) {
        v.swap(*best);
        spares.erase(best);
        KeptBytes() -= v.capacity() * sizeof(T);
    }
    v.reserve(n);
    return v;
}
// v's memory back to the pool (v is left empty); freed only past kKeptBytes.
template <class T>
void Give(std::vector<T>& v) {
    static_assert(std::is_trivially_destructible_v<T>, "emptied in no time");
    const std::size_t bytes = v.capacity() * sizeof(T);
    if (bytes == 0) return;
    std::vector<T> given;
    given.swap(v);
    if (KeptBytes() + bytes > kKeptBytes) return;
    given.clear();
    KeptBytes() += bytes;
    Spares<T>().push_back(std::move(given));
}
// A vector whose memory goes back to the pool when it goes.
template <class T>
struct KeptVector : std::vector<T> {
    KeptVector() = default;
    explicit KeptVector(std::vector<T> v) : std::vector<T>(std::move(v)) {}
    KeptVector(KeptVector&&) noexcept = default;
    KeptVector& operator=(KeptVector&& other) noexcept {
        Give(*this);
        std::vector<T>::swap(other);
        return *this;
    }
    ~KeptVector() { Give(*this); }
};

// Room in v for that many more elements (twice its capacity at least when it must move).
template <class T>
Work Pieces::MakeRoom(std::vector<T>& v, std::size_t more) const {
    if (v.size() + more <= v.capacity()) co_return;
    std::vector<T> bigger = Fresh<T>(std::max(2 * v.capacity(), v.size() + more));
    const std::size_t piece = std::max<std::size_t>(1, kMoveBytes / sizeof(T));
    for (std::size_t at = 0; at < v.size(); at += piece) {
        bigger.insert(bigger.end(), v.begin() + static_cast<std::ptrdiff_t>(at),
                      v.begin() + static_cast<std::ptrdiff_t>(std::min(v.size(), at + piece)));
        co_yield Pause{};
    }
    v.swap(bigger);
    Give(bigger);
}

// v as n zeros, written a piece at a time.
Work Pieces::Zeros(std::vector<std::uint32_t>& v, std::size_t n) const {
    v.clear();
    if (v.capacity() < n) {
        Give(v);
        v = Fresh<std::uint32_t>(n);
    }
    while (v.size() < n) {
        v.resize(std::min(n, v.size() + kMoveBytes / sizeof(std::uint32_t)));
        co_yield Pause{};
    }
}

// Keys stored once in one flat vector, found through an open-addressing table of indices + 1.
class KeySet {
  public:
    explicit KeySet(int words)
        : words_(static_cast<std::size_t>(words)),
          keys_(Fresh<std::uint64_t>(0)),
          slots_(Fresh<std::uint32_t>(1u << 12)) {
        slots_.assign(1u << 12, 0);
    }

    std::size_t Size() const { return size_; }
    const std::uint64_t* Key(std::size_t i) const { return keys_.data() + i * words_; }

    // Whether that many more keys must wait for Room: the table stays at most half full, and the
    // keys' vector does not move under an insertion.
    bool Full(std::size_t more) const {
        return (size_ + more) * 2 > slots_.size() || keys_.size() + more * words_ > keys_.capacity();
    }
    // Room for that many more keys, made with pauses: the slots doubled and the keys placed again.
    Work Room(std::size_t more) {
        for (Work w = pieces.MakeRoom(keys_, more * words_); w.Step();) co_yield Pause{};
        if ((size_ + more) * 2 <= slots_.size()) co_return;
        KeptVector<std::uint32_t> old;
        for (Work w = pieces.Zeros(old, slots_.size() * 2); w.Step();) co_yield Pause{};
        std::swap(old, slots_);
        Pace pace;
        for (std::uint32_t v : old) {
            if (pace.Due()) co_yield Pause{};
            if (!v) continue;
            std::size_t s = Hash(Key(v - 1)) & (slots_.size() - 1);
            while (slots_[s]) s = (s + 1) & (slots_.size() - 1);
            slots_[s] = v;
        }
    }

    // The index of key, and whether it was new. A full table grows here in one go.
    std::pair<std::uint32_t, bool> Insert(const std::uint64_t* key) {
        if (Full(1)) Room(1).Finish();
        for (std::size_t s = Hash(key) & (slots_.size() - 1);; s = (s + 1) & (slots_.size() - 1)) {
            if (slots_[s] == 0) {
                keys_.insert(keys_.end(), key, key + words_);
                slots_[s] = static_cast<std::uint32_t>(++size_);
                return {static_cast<std::uint32_t>(size_ - 1), true};
            }
            if (std::memcmp(Key(slots_[s] - 1), key, words_ * 8) == 0) return {slots_[s] - 1, false};
        }
    }

    std::optional<std::uint32_t> Find(const std::uint64_t* key) const {
        for (std::size_t s = Hash(key) & (slots_.size() - 1); slots_[s]; s = (s + 1) & (slots_.size() - 1))
            if (std::memcmp(Key(slots_[s] - 1), key, words_ * 8) == 0) return slots_[s] - 1;
        return std::nullopt;
    }

  private:
    std::uint64_t Hash(const std::uint64_t* key) const {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (std::size_t i = 0; i < words_; ++i) {
            h ^= key[i];
            h *= 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        return h;
    }
    std::size_t words_;
    std::size_t size_ = 0;
    KeptVector<std::uint64_t> keys_;
    KeptVector<std::uint32_t> slots_;
};

internal::EngineRules RulesWithout(const std::vector<Idea>& forbid) {
    auto has = [&](Idea idea) { return std::find(forbid.begin(), forbid.end(), idea) != forbid.end(); };
    internal::EngineRules rules;
    rules.push = !has(Idea::Push);
    rules.stonesFall = !has(Idea::StoneFall);
    rules.exitRule = !has(Idea::ExitRule);
    return rules;
}

// The measures walk graphs far smaller than a proof's, so their keys hold every stone's grid cell and
// never need to start again wider.
std::optional<internal::CompactEngine> EngineFor(const Level& level, const std::vector<Idea>& forbid) {
    std::string why;
    return internal::CompactEngine::Build(WithoutIdeas(level, forbid), &why, RulesWithout(forbid),
                                          internal::StoneKeys::Cells);
}

// Apples left and the head's Manhattan distance to the exit, of one state.
struct Place {
    int applesLeft = 0;
    int distance = 0;
};
Place PlaceOf(const internal::CompactEngine& engine, const Level& level, const std::uint64_t* key) {
    const internal::Snapshot s = engine.Unpack(key);
    Place p;
    p.applesLeft = static_cast<int>(std::count(s.apples.begin(), s.apples.end(), true));
    if (level.exit && !s.worm.empty())
        p.distance = std::abs(s.worm[0].x - level.exit->x) + std::abs(s.worm[0].y - level.exit->y);
    return p;
}

// Edge codes of the explored graph: a successor's index, or one of these.
constexpr std::int32_t kRefused = -1;
constexpr std::int32_t kLost = -2;  // died or fell out
constexpr std::int32_t kWon = -3;
constexpr std::int32_t kOutside = -4;

struct Graph {
    std::optional<KeySet> keys;
    KeptVector<std::array<std::int32_t, 4>> edges;
    KeptVector<std::uint16_t> apples;  // apples left per state
    KeptVector<std::uint8_t> winnable;
    bool complete = false;
};

// Explores the board's states into g (up to the options' bounds) and marks the winnable ones. The
// clock gives the time the exploration may take.
Work Pieces::Explore(internal::CompactEngine& engine, const Level& level, const MeasureOptions& options,
                     const WorkClock& clock, Graph& g) const {
    const int words = engine.KeyWords();
    g.keys.emplace(words);
    std::vector<std::uint64_t> key(static_cast<std::size_t>(words)),
        next(4 * static_cast<std::size_t>(words));
    engine.StartKey(0, key.data());
    g.keys->Insert(key.data());
    g.apples.push_back(static_cast<std::uint16_t>(PlaceOf(engine, level, key.data()).applesLeft));
    const double started = clock.Spent();
    bool outside = false;
    Pace pace;
    for (std::size_t i = 0; i < g.keys->Size(); ++i) {
        if (g.keys->Size() > options.maxStates) co_return;
        if (options.maxSeconds > 0 && (i & 1023) == 0 && clock.Spent() - started > options.maxSeconds)
            co_return;
        if (pace.Due(kExpandUnits)) co_yield Pause{};
        // Room for four new states, so that nothing below grows in one go.
        if (g.keys->Full(4))
            for (Work w = g.keys->Room(4); w.Step();) co_yield Pause{};
        if (g.edges.size() == g.edges.capacity())
            for (Work w = pieces.MakeRoom(g.edges, 1); w.Step();) co_yield Pause{};
        if (g.apples.size() + 4 > g.apples.capacity())
            for (Work w = pieces.MakeRoom(g.apples, 4); w.Step();) co_yield Pause{};
        internal::StepKind kinds[4];
        std::memcpy(key.data(), g.keys->Key(i), static_cast<std::size_t>(words) * 8);
        engine.Expand(key.data(), kinds, next.data());
        std::array<std::int32_t, 4> e{};
        for (int m = 0; m < 4; ++m) {
            switch (kinds[m]) {
                case internal::StepKind::Refused:
                    e[static_cast<std::size_t>(m)] = kRefused;
                    break;
                case internal::StepKind::Died:
                case internal::StepKind::FellOut:
                    e[static_cast<std::size_t>(m)] = kLost;
                    break;
                case internal::StepKind::Won:
                    e[static_cast<std::size_t>(m)] = kWon;
                    break;
                case internal::StepKind::Outside:
                case internal::StepKind::NeedsWideKeys:  // not with the wide keys taken here
                    e[static_cast<std::size_t>(m)] = kOutside;
                    outside = true;
                    break;
                case internal::StepKind::Next: {
                    const std::uint64_t* k = next.data() + static_cast<std::size_t>(m * words);
                    auto [index, fresh] = g.keys->Insert(k);
                    if (fresh)
                        g.apples.push_back(static_cast<std::uint16_t>(PlaceOf(engine, level, k).applesLeft));
                    e[static_cast<std::size_t>(m)] = static_cast<std::int32_t>(index);
                    break;
                }
            }
        }
        g.edges.push_back(e);
    }
    g.complete = !outside;
    // Backward from the states with a winning move: predecessors in compressed rows.
    const std::size_t n = g.edges.size();
    KeptVector<std::uint32_t> start, preds, fill, todo(Fresh<std::uint32_t>(n));  // todo: each state once
    for (Work w = pieces.Zeros(start, n + 1); w.Step();) co_yield Pause{};
    for (const auto& e : g.edges) {
        if (pace.Due()) co_yield Pause{};
        for (std::int32_t t : e)
            if (t >= 0) ++start[static_cast<std::size_t>(t) + 1];
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (pace.Due()) co_yield Pause{};
        start[i + 1] += start[i];
    }
    for (Work w = pieces.Zeros(preds, start[n]); w.Step();) co_yield Pause{};
    for (Work w = pieces.Zeros(fill, n); w.Step();) co_yield Pause{};
    for (std::size_t i = 0; i < n; ++i) {
        if (pace.Due()) co_yield Pause{};
        fill[i] = start[i];
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (pace.Due()) co_yield Pause{};
        for (std::int32_t t : g.edges[i])
            if (t >= 0) preds[fill[static_cast<std::size_t>(t)]++] = static_cast<std::uint32_t>(i);
    }
    g.winnable = KeptVector<std::uint8_t>(Fresh<std::uint8_t>(n));
    g.winnable.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (pace.Due()) co_yield Pause{};
        if (std::find(g.edges[i].begin(), g.edges[i].end(), kWon) != g.edges[i].end()) {
            g.winnable[i] = 1;
            todo.push_back(static_cast<std::uint32_t>(i));
        }
    }
    while (!todo.empty()) {
        if (pace.Due()) co_yield Pause{};
        const std::uint32_t s = todo.back();
        todo.pop_back();
        for (std::uint32_t p = start[s]; p < start[s + 1]; ++p)
            if (!g.winnable[preds[p]]) {
                g.winnable[preds[p]] = 1;
                todo.push_back(preds[p]);
            }
    }
}

Graph ExploreWhole(internal::CompactEngine& engine, const Level& level, const MeasureOptions& options) {
    Graph g;
    WorkClock clock;
    clock.Start();
    pieces.Explore(engine, level, options, clock, g).Finish();
    return g;
}

bool Straight(const std::vector<Cell>& worm) {
    bool column = true, row = true;
    for (const Cell& c : worm) {
        column = column && c.x == worm[0].x;
        row = row && c.y == worm[0].y;
    }
    return column || row;
}

// States reachable from one, counted up to limit.
constexpr std::uint64_t kDeepTrap = 20;
std::uint64_t StatesFrom(const Graph& g, std::uint32_t from, std::uint64_t limit) {
    std::vector<std::uint32_t> todo{from}, seen{from};
    while (!todo.empty() && seen.size() < limit) {
        const std::uint32_t s = todo.back();
        todo.pop_back();
        for (std::int32_t t : g.edges[s])
            if (t >= 0 && std::find(seen.begin(), seen.end(), static_cast<std::uint32_t>(t)) == seen.end()) {
                seen.push_back(static_cast<std::uint32_t>(t));
                todo.push_back(static_cast<std::uint32_t>(t));
            }
    }
    return seen.size();
}

// The insight kinds of the level, into kinds.
Work Pieces::KindsOf(const Level& level, internal::CompactEngine& engine, const Graph& g, const Measures& m,
                     int deepTrapSteps, std::uint8_t& kinds) const {
    kinds = 0;
    auto in = [](const std::vector<Cell>& cells, Cell c) {
        return std::find(cells.begin(), cells.end(), c) != cells.end();
    };
    // Along the solution, in the rules model.
    Model model(level);
    std::vector<Cell> restedOn;  // apples the worm has rested on so far
    for (Move move : m.solution) {
        const std::vector<Cell> before = model.Worm();
        const Cell target = before[0] + Delta(move);
        const std::vector<Cell> applesBefore = model.Apples();
        model.Play(move);
        const std::vector<Cell>& worm = model.Worm();
        if (model.GetOutcome() != Outcome::Playing) break;
        for (Cell a : applesBefore)
            if (!in(model.Apples(), a) && in(restedOn, a)) kinds |= kLedgeApple;
        for (Cell c : worm)
            if (in(model.Apples(), c + Cell{0, -1}) && !in(restedOn, c + Cell{0, -1}))
                restedOn.push_back(c + Cell{0, -1});
        if (worm[0].y < target.y && Straight(before) && !Straight(worm)) kinds |= kFallToShape;
        for (const Stone& s : model.Stones())
            if (in(worm, s.cell + Cell{0, -1}) && in(worm, s.cell + Cell{0, 1})) kinds |= kMutualHold;
    }
    // An apple within reach that no winnable state has eaten.
    std::vector<bool> eatenByWin(level.apples.size(), false), eatenAtAll(level.apples.size(), false);
    Pace pace;
    for (std::size_t i = 0; i < g.edges.size(); ++i) {
        if (pace.Due()) co_yield Pause{};
        if (g.apples[i] == level.apples.size()) continue;
        if (pace.Due(kUnpackUnits)) co_yield Pause{};
        const internal::Snapshot snap = engine.Unpack(g.keys->Key(i));
        for (std::size_t a = 0; a < snap.apples.size() && a < level.apples.size(); ++a)
            if (!snap.apples[a]) {
                eatenAtAll[a] = true;
                if (g.winnable[i]) eatenByWin[a] = true;
            }
    }
    for (std::size_t a = 0; a < level.apples.size(); ++a)
        if (eatenAtAll[a] && !eatenByWin[a]) kinds |= kLongLiability;
    const int cells = level.width * level.height;
    const std::size_t things = level.walls.size() + level.stones.size() + level.apples.size() +
                               level.thorns.size() + level.gears.size();
    if (cells <= 64 && 3 * things >= static_cast<std::size_t>(cells) && deepTrapSteps == 1) kinds |= kOneTrap;
}

}  // namespace

std::size_t KeptMeasureBytes() {
    return KeptBytes();
}

const char* InsightKindName(std::uint8_t kind) {
    switch (kind) {
        case kLedgeApple:
            return "ledge-apple";
        case kLongLiability:
            return "too-long";
        case kFallToShape:
            return "fall-to-shape";
        case kMutualHold:
            return "mutual-hold";
        case kOneTrap:
            return "one-trap";
    }
    return "?";
}

int LongestRun(const std::vector<Move>& moves) {
    int best = 0, run = 0;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        run = i > 0 && moves[i] == moves[i - 1] ? run + 1 : 1;
        best = std::max(best, run);
    }
    return best;
}

namespace {

// The best-first player's count into taken (0 when it fails).
Work Pieces::BestFirst(const Level& level, std::uint64_t maxStates, const std::vector<Idea>& forbid,
                       std::uint64_t& taken) const {
    taken = 0;
    auto engine = EngineFor(level, forbid);
    if (!engine || !level.exit) co_return;
    const int words = engine->KeyWords();
    KeySet keys(words);
    std::vector<std::uint64_t> key(static_cast<std::size_t>(words)),
        next(4 * static_cast<std::size_t>(words));
    // (score, order of queueing, state index or -1 for a won state)
    using Entry = std::tuple<int, std::uint64_t, std::int64_t>;
    // A heap, as std::priority_queue keeps it, in a vector of the pool.
    std::uint64_t order = 0;
    KeptVector<Entry> queue;
    auto push = [&](int score, std::int64_t index) {
        queue.emplace_back(score, order++, index);
        std::push_heap(queue.begin(), queue.end(), std::greater<>{});
    };
    engine->StartKey(0, key.data());
    keys.Insert(key.data());
    {
        const Place p = PlaceOf(*engine, level, key.data());
        push(3 * p.applesLeft + p.distance, 0);
    }
    std::uint64_t count = 0;
    Pace pace;
    while (!queue.empty()) {
        if (pace.Due(kExpandUnits)) co_yield Pause{};
        if (keys.Full(4))
            for (Work w = keys.Room(4); w.Step();) co_yield Pause{};
        if (queue.size() + 4 > queue.capacity())
            for (Work w = pieces.MakeRoom<Entry>(queue, 4); w.Step();) co_yield Pause{};
        std::pop_heap(queue.begin(), queue.end(), std::greater<>{});
        const auto [score, seq, index] = queue.back();
        queue.pop_back();
        ++count;
        if (index < 0) {
            taken = count;
            co_return;
        }
        std::memcpy(key.data(), keys.Key(static_cast<std::size_t>(index)),
                    static_cast<std::size_t>(words) * 8);
        const int applesLeft = PlaceOf(*engine, level, key.data()).applesLeft;
        internal::StepKind kinds[4];
        engine->Expand(key.data(), kinds, next.data());
        for (int m = 0; m < 4; ++m) {
            if (kinds[m] == internal::StepKind::Won) {
                push(3 * applesLeft, -1);
            } else if (kinds[m] == internal::StepKind::Next) {
                const std::uint64_t* k = next.data() + static_cast<std::size_t>(m * words);
                auto [i, fresh] = keys.Insert(k);
                if (!fresh) continue;
                if (keys.Size() > maxStates) co_return;
                const Place p = PlaceOf(*engine, level, k);
                push(3 * p.applesLeft + p.distance, i);
            }
        }
    }
}

// A search inside a piece of work, run to its answer, each step to the slice's end.
Work Pieces::SearchToItsEnd(Search& search, const WorkClock& clock) const {
    while (!search.Run(clock.Left())) {
        clock.Mark(WorkClock::Step::SliceOver);
        co_yield Pause{};
    }
    clock.Mark(WorkClock::Step::SelfTimed);
}

// Measure's figures into out. known: the board's shortest solution when the caller has it.
Work Pieces::Measure(const Level& level, const MeasureOptions& options, const SearchResult* known,
                     const WorkClock& clock, Measures& out) const {
    SearchResult shortest;
    if (known) {
        shortest = *known;
    } else {
        Search search(
            level,
            {.maxStates = options.maxStates, .maxSeconds = options.maxSeconds, .forbid = options.forbid});
        for (Work w = pieces.SearchToItsEnd(search, clock); w.Step();) co_yield Pause{};
        shortest = search.Result();
    }
    out.verdict = shortest.verdict;
    out.solution = shortest.moves;
    out.moves = static_cast<int>(shortest.moves.size());
    out.longestRun = LongestRun(shortest.moves);
    if (out.verdict == Verdict::Solvable)
        for (Work w = pieces.BestFirst(level, options.maxStates, options.forbid, out.bestFirst); w.Step();)
            co_yield Pause{};
    auto engine = EngineFor(level, options.forbid);
    if (!engine) co_return;
    Graph g;
    for (Work w = pieces.Explore(*engine, level, options, clock, g); w.Step();) co_yield Pause{};
    out.reachable = g.keys->Size();
    out.complete = g.complete;
    if (!g.complete) co_return;
    for (std::size_t i = 0; i < g.edges.size(); ++i)
        if (!g.winnable[i]) ++out.deadStates;
    // Walk the shortest solution through the graph.
    const int words = engine->KeyWords();
    std::vector<std::uint64_t> key(static_cast<std::size_t>(words)), next(static_cast<std::size_t>(words));
    engine->StartKey(0, key.data());
    int deepSteps = 0;
    for (Move move : shortest.moves) {
        const auto index = g.keys->Find(key.data());
        if (!index) break;
        int keeping = 0;
        bool trap = false;
        for (std::int32_t t : g.edges[*index]) {
            if (t == kWon || (t >= 0 && g.winnable[static_cast<std::size_t>(t)])) ++keeping;
            if (t >= 0 && !g.winnable[static_cast<std::size_t>(t)]) trap = true;
        }
        if (keeping == 1) ++out.forcedSteps;
        if (trap) ++out.trapSteps;
        // A deep trap: a losing state with room to play on before the loss shows.
        bool deep = false;
        for (std::int32_t t : g.edges[*index])
            if (t >= 0 && !g.winnable[static_cast<std::size_t>(t)] &&
                StatesFrom(g, static_cast<std::uint32_t>(t), kDeepTrap) >= kDeepTrap)
                deep = true;
        if (deep) ++deepSteps;
        if (engine->Step(key.data(), move, next.data()) != internal::StepKind::Next) break;
        key = next;
    }
    out.forcedShare = out.moves ? static_cast<double>(out.forcedSteps) / out.moves : 0;
    for (Work w = pieces.KindsOf(level, *engine, g, out, deepSteps, out.kinds); w.Step();) co_yield Pause{};
}

// Removals' answers into out, one search per thing, each with the options' bounds and what is left
// of the total; stopped once the total runs out.
Work Pieces::Removals(const Level& level, int moves, const SearchOptions& options, RemovalBudget total,
                      const WorkClock& clock, std::vector<Removal>& out, bool& stopped) const {
    const std::pair<char, const std::vector<Cell>*> kinds[] = {
        {'o', &level.stones}, {'@', &level.apples}, {'^', &level.thorns}, {'*', &level.gears}};
    std::uint64_t states = 0;
    double seconds = 0;
    for (const auto& [kind, cells] : kinds)
        for (Cell c : *cells) {
            SearchOptions bounded = options;
            bool cut = false;  // the search's bound is what the total has left
            if (total.states > 0) {
                if (states >= total.states) {
                    stopped = true;
                    co_return;
                }
                cut = total.states - states < bounded.maxStates;
                bounded.maxStates = std::min(bounded.maxStates, total.states - states);
            }
            if (total.seconds > 0) {
                if (seconds >= total.seconds) {
                    stopped = true;
                    co_return;
                }
                const double left = total.seconds - seconds;
                if (bounded.maxSeconds <= 0 || left < bounded.maxSeconds) {
                    bounded.maxSeconds = left;
                    cut = true;
                }
            }
            Search search(Without(level, kind, c), bounded);
            for (Work w = pieces.SearchToItsEnd(search, clock); w.Step();) co_yield Pause{};
            const SearchResult& r = search.Result();
            states += r.states;
            seconds += r.seconds;
            if (cut && (r.stateLimitReached || r.timeLimitReached)) {
                stopped = true;
                co_return;
            }
            out.push_back({kind, c, EffectOf(r, moves), static_cast<int>(r.moves.size())});
        }
}

}  // namespace

std::uint64_t BestFirst(const Level& level, std::uint64_t maxStates, const std::vector<Idea>& forbid) {
    std::uint64_t taken = 0;
    pieces.BestFirst(level, maxStates, forbid, taken).Finish();
    return taken;
}

struct MeasureSlices::State {
    Level level;
    MeasureOptions options;
    std::optional<SearchResult> shortest;
    Measures result;
    WorkClock clock;
    std::optional<Work> work;
    bool done = false;
    StepLengths steps;
};

MeasureSlices::MeasureSlices(const Level& level, const MeasureOptions& options, const SearchResult* shortest)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.level = level;
    s.options = options;
    if (shortest) s.shortest = *shortest;
    s.work.emplace(
        pieces.Measure(s.level, s.options, s.shortest ? &*s.shortest : nullptr, s.clock, s.result));
}
MeasureSlices::~MeasureSlices() = default;
MeasureSlices::MeasureSlices(MeasureSlices&&) noexcept = default;
MeasureSlices& MeasureSlices::operator=(MeasureSlices&&) noexcept = default;
bool MeasureSlices::Run(double seconds) {
    return RunFor(*state_->work, state_->clock, state_->done, state_->steps, seconds);
}
bool MeasureSlices::Done() const {
    return state_->done;
}
const Measures& MeasureSlices::Result() const {
    return state_->result;
}

Measures Measure(const Level& level, const MeasureOptions& options) {
    MeasureSlices measuring(level, options);
    measuring.Run();
    return measuring.Result();
}

const char* EffectName(Effect effect) {
    switch (effect) {
        case Effect::Unsolvable:
            return "unsolvable";
        case Effect::Longer:
            return "longer";
        case Effect::Shorter:
            return "shorter";
        case Effect::Nothing:
            return "nothing";
        case Effect::Unknown:
            return "unknown";
    }
    return "?";
}

Effect EffectOf(const SearchResult& without, int moves) {
    if (without.verdict == Verdict::Unsolvable) return Effect::Unsolvable;
    if (without.verdict != Verdict::Solvable) return Effect::Unknown;
    const int m = static_cast<int>(without.moves.size());
    return m > moves ? Effect::Longer : m < moves ? Effect::Shorter : Effect::Nothing;
}

Level Without(Level level, char kind, Cell cell) {
    std::vector<Cell>* cells = kind == 'o'   ? &level.stones
                               : kind == '@' ? &level.apples
                               : kind == '^' ? &level.thorns
                               : kind == '*' ? &level.gears
                                             : nullptr;
    if (cells) cells->erase(std::remove(cells->begin(), cells->end(), cell), cells->end());
    return level;
}

struct RemovalSlices::State {
    Level level;
    SearchOptions options;
    std::vector<Removal> result;
    bool stopped = false;
    WorkClock clock;
    std::optional<Work> work;
    bool done = false;
    StepLengths steps;
};

RemovalSlices::RemovalSlices(const Level& level, int moves, const SearchOptions& options, RemovalBudget total)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.level = level;
    s.options = options;
    s.work.emplace(pieces.Removals(s.level, moves, s.options, total, s.clock, s.result, s.stopped));
}
RemovalSlices::~RemovalSlices() = default;
RemovalSlices::RemovalSlices(RemovalSlices&&) noexcept = default;
RemovalSlices& RemovalSlices::operator=(RemovalSlices&&) noexcept = default;
bool RemovalSlices::Run(double seconds) {
    return RunFor(*state_->work, state_->clock, state_->done, state_->steps, seconds);
}
bool RemovalSlices::Done() const {
    return state_->done;
}
const std::vector<Removal>& RemovalSlices::Result() const {
    return state_->result;
}
int RemovalSlices::Things() const {
    const Level& l = state_->level;
    return static_cast<int>(l.stones.size() + l.apples.size() + l.thorns.size() + l.gears.size());
}
bool RemovalSlices::Stopped() const {
    return state_->stopped;
}

std::vector<Removal> Removals(const Level& level, int moves, std::uint64_t maxStates) {
    RemovalSlices removing(level, moves, {.maxStates = maxStates});
    removing.Run();
    return removing.Result();
}

bool Decides(const SearchResult& without, int moves, Idea idea) {
    if (without.verdict == Verdict::Unsolvable) return true;
    if (without.verdict != Verdict::Solvable) return false;
    const double m = static_cast<double>(without.moves.size());
    const bool danger = idea == Idea::Thorns || idea == Idea::ExitRule;
    return danger ? moves >= (1.0 + kDecidingShare) * m : m >= (1.0 + kDecidingShare) * moves;
}

std::string ClaimName(const Claim& claim) {
    switch (claim.kind) {
        case ClaimKind::Needs:
            return std::string("needs ") + IdeaName(claim.idea);
        case ClaimKind::OrderMatters:
            return "order";
        case ClaimKind::StonesHelp:
            return "stones-help";
        case ClaimKind::Kind:
            return InsightKindName(claim.insight);
    }
    return "?";
}

std::optional<Claim> ClaimFromName(const std::string& word) {
    if (word == "order") return Claim{ClaimKind::OrderMatters};
    if (word == "stones-help") return Claim{ClaimKind::StonesHelp};
    if (auto idea = IdeaFromName(word)) return Claim{ClaimKind::Needs, *idea};
    for (std::uint8_t kind : kAllInsightKinds)
        if (word == InsightKindName(kind)) return Claim{ClaimKind::Kind, Idea::Push, kind};
    return std::nullopt;
}

bool SomeEatingOrderDeadEnds(const Level& level, std::uint64_t maxStates) {
    auto engine = EngineFor(level, {});
    if (!engine) return false;
    const Graph g = ExploreWhole(*engine, level, {.maxStates = maxStates});
    if (!g.complete) return false;
    for (std::size_t i = 0; i < g.edges.size(); ++i) {
        if (!g.winnable[i]) continue;
        for (std::int32_t t : g.edges[i]) {
            if (t < 0) continue;
            const auto ti = static_cast<std::size_t>(t);
            if (g.apples[ti] < g.apples[i] && g.apples[ti] > 0 && !g.winnable[ti]) return true;
        }
    }
    return false;
}

ClaimCheck CheckClaim(const Level& level, const Claim& claim, int moves, std::uint64_t maxStates) {
    ClaimCheck c;
    auto said = [](const SearchResult& r) {
        return r.verdict == Verdict::Solvable ? std::to_string(r.moves.size()) + " moves"
                                              : VerdictName(r.verdict);
    };
    switch (claim.kind) {
        case ClaimKind::Needs: {
            const SearchResult r = Solve(level, {.maxStates = maxStates, .forbid = {claim.idea}});
            c.holds = Decides(r, moves, claim.idea);
            c.evidence = std::string("without ") + IdeaName(claim.idea) + ", " + said(r);
            break;
        }
        case ClaimKind::OrderMatters:
            c.holds = SomeEatingOrderDeadEnds(level, maxStates);
            c.evidence = c.holds ? "an eating order dead-ends" : "no eating order dead-ends";
            break;
        case ClaimKind::StonesHelp: {
            Level bare = level;
            bare.stones.clear();
            const SearchResult r = Solve(bare, {.maxStates = maxStates});
            const Effect e = EffectOf(r, moves);
            c.holds = e == Effect::Unsolvable || e == Effect::Longer;
            c.evidence = "without stones, " + said(r);
            break;
        }
        case ClaimKind::Kind: {
            const Measures m = Measure(level, {.maxStates = maxStates});
            c.holds = (m.kinds & claim.insight) != 0;
            c.evidence = std::string(c.holds ? "found " : "not found: ") + InsightKindName(claim.insight);
            break;
        }
    }
    return c;
}

}  // namespace solver

// Breadth-first search over packed states with an open-addressing set of state indices.
#include "wriggle_solver/search.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "compact_engine.h"
#include "reference_search.h"
#include "state_store.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace solver {

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Solvable:
            return "solvable";
        case Verdict::Unsolvable:
            return "unsolvable";
        case Verdict::Unknown:
            return "unknown";
    }
    return "?";
}

const char* IdeaName(Idea idea) {
    switch (idea) {
        case Idea::Push:
            return "push";
        case Idea::Eat:
            return "eat";
        case Idea::StoneFall:
            return "stone-fall";
        case Idea::GearHold:
            return "gear-hold";
        case Idea::ExitRule:
            return "exit-rule";
        case Idea::Thorns:
            return "thorns";
    }
    return "?";
}

std::optional<Idea> IdeaFromName(std::string_view name) {
    for (Idea idea : kAllIdeas)
        if (name == IdeaName(idea)) return idea;
    return std::nullopt;
}

Level WithoutIdeas(Level level, const std::vector<Idea>& forbid) {
    auto has = [&](Idea idea) { return std::find(forbid.begin(), forbid.end(), idea) != forbid.end(); };
    if (has(Idea::Eat)) {
        level.walls.insert(level.walls.end(), level.apples.begin(), level.apples.end());
        level.apples.clear();
    }
    if (has(Idea::Thorns)) level.thorns.clear();
    if (has(Idea::GearHold)) {
        level.thorns.insert(level.thorns.end(), level.gears.begin(), level.gears.end());
        level.gears.clear();
    }
    return level;
}

namespace {

using internal::StateStore;

// The moves along a chain of states from the start, each parent before its successor: each is the
// move whose successor from the parent is the next state (the first such, as the search added it).
std::vector<Move> MovesAlong(const StateStore& store, internal::CompactEngine& engine,
                             const std::vector<std::size_t>& chain) {
    const auto words = static_cast<std::size_t>(engine.KeyWords());
    std::vector<std::uint64_t> from(words), to(words), next(4 * words);
    std::vector<Move> moves;
    for (std::size_t k = 1; k < chain.size(); ++k) {
        store.LoadKey(chain[k - 1], from.data());
        store.LoadKey(chain[k], to.data());
        internal::StepKind kinds[4];
        engine.Expand(from.data(), kinds, next.data());
        for (int m = 0; m < 4; ++m) {
            if (kinds[m] == internal::StepKind::Next &&
                std::equal(to.begin(), to.end(), next.begin() + static_cast<std::ptrdiff_t>(m * words))) {
                moves.push_back(static_cast<Move>(m));
                break;
            }
        }
    }
    return moves;
}

}  // namespace

// What a search carries from one slice to the next: everything Solve once kept on its stack.
struct Search::State {
    // States are expanded in batches of the states already found, and only then are the successors
    // looked up and added, in the same order as one state at a time: the set soon outgrows the cache,
    // and this way every slot and every stored key a lookup reads was asked for well before.
    static constexpr std::size_t kBatch = 8;
    // The most states a search stores: their indices + 1 fit in a slot, and so do those of their
    // layouts, which may be a few more.
    static constexpr std::uint64_t kMostStates = StateStore::kMaxKeys - 1024;
    struct Batch {
        std::size_t count = 0;
        internal::StepKind kinds[kBatch][4] = {};
        std::uint32_t hashes[kBatch][4] = {};
        std::vector<std::uint64_t> next;  // the successors' keys
    };

    SearchOptions options;
    Level level;  // with the forbidden ideas of the board taken away
    internal::EngineRules rules;
    SearchResult result;
    std::optional<internal::CompactEngine> engine;
    std::optional<StateStore> store;
    std::optional<StateStore> layouts;  // the stones' layouts, when the keys hold their indices
    std::uint64_t limit = 0;
    std::size_t words = 0;
    std::vector<std::uint64_t> parent;
    Batch batches[2];  // the batch being added and the one after it
    int current = 0;
    bool aheadReady = false;  // the batch after the current one is expanded
    std::size_t i = 0;        // the next state whose successors are added
    bool done = false;
    bool roomMade = false;   // the set has room for the limit (options.roomFrom)
    bool roomReady = false;  // its buffer is taken and zeroed
    // A win's path being rebuilt, from state winAt and then move winMove.
    std::optional<StateStore::Walk> walk;
    std::size_t winAt = 0;
    Move winMove{};
    SliceWork most;
    // Instead of engine and store, for a level the packed grid cannot hold.
    std::unique_ptr<internal::ReferenceSearch> reference;

    std::uint64_t* Successor(Batch& batch, std::size_t b, int m) {
        return batch.next.data() + (b * 4 + static_cast<std::size_t>(m)) * words;
    }

    // Builds the engine and the store and stores the start state; done when the level cannot be
    // searched.
    void Begin(internal::StoneKeys keys);
    internal::StoneKeys stoneKeys = internal::StoneKeys::Near;
};

Search::Search(const Level& level, const SearchOptions& options) : state_(std::make_unique<State>()) {
    const auto started = std::chrono::steady_clock::now();
    State& s = *state_;
    s.options = options;
    auto has = [&](Idea idea) {
        return std::find(options.forbid.begin(), options.forbid.end(), idea) != options.forbid.end();
    };
    if (options.referenceEngine || !internal::CompactEngine::KnowsEveryKind(level)) {
        for (Idea idea : {Idea::Push, Idea::StoneFall, Idea::ExitRule})
            if (has(idea)) {
                s.result.note = std::string("the board engine cannot take away the idea ") + IdeaName(idea);
                s.done = true;
                return;
            }
        s.reference =
            std::make_unique<internal::ReferenceSearch>(WithoutIdeas(level, options.forbid), options);
        s.result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return;
    }
    s.rules.push = !has(Idea::Push);
    s.rules.stonesFall = !has(Idea::StoneFall);
    s.rules.exitRule = !has(Idea::ExitRule);
    s.level = options.forbid.empty() ? level : WithoutIdeas(level, options.forbid);
    s.Begin(internal::StoneKeys::Near);
    s.result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void Search::State::Begin(internal::StoneKeys keys) {
    stoneKeys = keys;
    if (store) {
        // The records of a narrower key are no use to the wider one: let them go rather than hold
        // both.
        store.reset();
        layouts.reset();
        StateStore::LetSpareGo();
    }
    engine = internal::CompactEngine::Build(level, &result.note, rules, keys);
    i = 0;
    roomMade = false;
    roomReady = false;
    if (!engine) {
        done = true;
        return;
    }
    // Indices fill the low bits of a slot; the limit keeps them there.
    limit = std::min<std::uint64_t>(std::max<std::uint64_t>(options.maxStates, 1), kMostStates);
    // Every layout is a stored state's but those of the successors not yet added (two batches).
    const std::uint64_t mostLayouts = limit + 2 * 4 * kBatch + 1;
    const int idBytes = mostLayouts < (1u << 16) ? 2 : mostLayouts < (1u << 24) ? 3 : 4;
    const bool interned = options.internLayouts && engine->WorthInterning(idBytes);
    if (interned) engine->InternLayouts(idBytes);
    words = static_cast<std::size_t>(engine->KeyWords());
    store.emplace(engine->KeyWords(), engine->KeyBytes());
    if (interned) {
        layouts.emplace(engine->LayoutWords(), engine->LayoutBytes());
        engine->UseLayouts(&*layouts);
    }
    parent.resize(words);
    for (Batch& batch : batches) batch.next.resize(kBatch * 4 * words);
    engine->StartKey(options.startSupport, parent.data());
    store->Insert(parent.data(), store->Hash(parent.data()), 1);
}

Search::~Search() = default;
Search::Search(Search&&) noexcept = default;
Search& Search::operator=(Search&&) noexcept = default;

bool Search::Done() const {
    return state_->done;
}
const SearchResult& Search::Result() const {
    return state_->result;
}
Search::SliceWork Search::MostInOneSlice() const {
    return state_->most;
}

bool Search::Run(double seconds) {
    State& s = *state_;
    if (s.done) return true;
    if (s.reference) {
        s.done = s.reference->Run(s.result, seconds);
        return s.done;
    }
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto after = [&](double sec) {
        return started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sec));
    };
    const double spent = s.result.seconds;
    const auto deadline = after(s.options.maxSeconds - spent);
    const auto sliceEnd = after(seconds);
    SearchResult& result = s.result;
    StateStore& store = *s.store;
    // Ends the slice; true when the answer is there.
    // The work of this slice that is not expanding states, as the stores count it.
    auto work = [&] {
        StateStore::Work w = store.WorkDone();
        if (s.layouts) {
            w.zeroed += s.layouts->WorkDone().zeroed;
            w.placed += s.layouts->WorkDone().placed;
        }
        return w;
    };
    const StateStore::Work workBefore = work();
    auto pause = [&](bool done) {
        const StateStore::Work w = work();
        s.most.zeroed = std::max(s.most.zeroed, w.zeroed - workBefore.zeroed);
        s.most.rehashed = std::max(s.most.rehashed, w.placed - workBefore.placed);
        result.seconds = spent + std::chrono::duration<double>(Clock::now() - started).count();
        if (done) result.states = store.Size();
        s.done = done;
        s.aheadReady = false;  // a slice after this one expands its first batch again
        return done;
    };
    // A stone went where the numbered keys cannot follow: the search starts again with keys that
    // hold any cell, and counts from the start.
    auto widen = [&] {
        const std::string note = result.note;
        result = SearchResult{};
        result.seconds = spent + std::chrono::duration<double>(Clock::now() - started).count();
        result.note = note;
        s.aheadReady = false;
        s.Begin(s.stoneKeys == internal::StoneKeys::Near ? internal::StoneKeys::Far
                                                         : internal::StoneKeys::Cells);
        const double left = std::chrono::duration<double>(sliceEnd - Clock::now()).count();
        return Run(seconds > 0 ? std::max(left, 1e-6) : 0);
    };
    // Expands the states from start on, up to a batch, asks for their successors' slots, and says
    // whether the keys can go on as they are.
    auto expand = [&](State::Batch& batch, std::size_t start) {
        batch.count = std::min(State::kBatch, store.Size() - start);
        for (std::size_t b = 0; b < batch.count; ++b) {
            store.LoadKey(start + b, s.parent.data());
            s.engine->Expand(s.parent.data(), batch.kinds[b], s.Successor(batch, b, 0));
            for (int m = 0; m < 4; ++m) {
                if (batch.kinds[b][m] == internal::StepKind::NeedsWideKeys) return false;
                if (batch.kinds[b][m] != internal::StepKind::Next) continue;
                batch.hashes[b][m] = store.Hash(s.Successor(batch, b, m));
                store.Prefetch(batch.hashes[b][m]);
            }
        }
        return true;
    };
    auto prefetchMatches = [&](const State::Batch& batch) {
        for (std::size_t b = 0; b < batch.count; ++b)
            for (int m = 0; m < 4; ++m)
                if (batch.kinds[b][m] == internal::StepKind::Next) store.PrefetchMatch(batch.hashes[b][m]);
    };
    // The path of a win, passing the stored states down from it in steps: a slice takes at least one.
    auto rebuild = [&] {
        std::size_t walked = 0;
        for (bool firstStep = true;; firstStep = false) {
            if (!firstStep && seconds > 0 && Clock::now() >= sliceEnd) return pause(false);
            const std::size_t before = s.walk->j;
            const bool reached = store.WalkOn(*s.walk, kWalkStep);
            walked += before - s.walk->j;
            s.most.walked = std::max(s.most.walked, walked);
            if (reached) break;
        }
        std::vector<std::size_t> chain = std::move(s.walk->chain);
        s.walk.reset();
        std::reverse(chain.begin(), chain.end());
        chain.push_back(s.winAt);
        result.moves = MovesAlong(store, *s.engine, chain);
        result.moves.push_back(s.winMove);
        result.verdict = Verdict::Solvable;
        return pause(true);
    };
    if (s.walk) return rebuild();
    // What a slice may still zero of the sets' buffers and place again in them: a set grows in
    // steps over slices, placing every key again into a buffer it zeroes first, and is not read
    // until it has grown.
    std::size_t zeroLeft = seconds > 0 ? kRoomStep : ~std::size_t{0};
    std::size_t placeLeft = seconds > 0 ? kWalkStep : ~std::size_t{0};
    // Grows a set that has begun to; false when the slice has done its share of it.
    auto growOn = [&](StateStore& set) { return set.GrowOn(zeroLeft, placeLeft); };
    // The sets that are growing, then those about to be full, grown for the next batch and the one
    // after it (each state gives up to four new states and four new layouts).
    auto makeRoom = [&] {
        for (StateStore* set : {&store, s.layouts ? &*s.layouts : nullptr})
            if (set && ((set->Growing() || set->BeginGrowth(8 * State::kBatch)) && !growOn(*set)))
                return false;
        return true;
    };
    if (!makeRoom()) return pause(false);
    const std::size_t first = s.i;  // a slice expands at least one state, so that slices go on
    if (s.options.roomFrom > 0 && !s.roomMade) {
        const std::size_t keys = static_cast<std::size_t>(s.limit);
        if (!s.roomReady) s.roomReady = store.ReadyRoom(keys, zeroLeft);
        if (s.roomReady && store.Size() >= s.options.roomFrom) {
            s.roomMade = true;
            if (store.BeginGrowth(keys - std::min(store.Size(), keys), true) && !growOn(store))
                return pause(false);
        }
    }
    // The longest time between two looks at the clock in this slice: the slice ends early by that
    // much, so that the states up to the next look do not take it past its end.
    Clock::duration gap{};
    auto looked = started;
    for (;;) {
        std::size_t& i = s.i;
        State::Batch& now = s.batches[s.current];
        if (!makeRoom()) return pause(false);
        if (!s.aheadReady) {
            if (i >= store.Size()) break;
            if (!expand(now, i)) return widen();
            prefetchMatches(now);
        }
        // The next batch is expanded while this one's slots and stored keys come into the cache,
        // when its states are already there; its stored keys are asked for once this one is added.
        State::Batch& ahead = s.batches[s.current ^ 1];
        const std::size_t aheadStart = i + now.count;
        s.aheadReady = aheadStart < store.Size();
        if (s.aheadReady && !expand(ahead, aheadStart)) return widen();

        for (std::size_t b = 0; b < now.count; ++b, ++i) {
            // The clock and the flag are read once per 1024 states, so that they cost nothing. A
            // slice may end here: the next one expands this batch again from state i, which gives
            // the same successors, so the answer is the one of a search in one go.
            if ((i & 1023) == 1023) {
                if (s.options.cancel && s.options.cancel->load(std::memory_order_relaxed)) {
                    result.cancelled = true;
                    return pause(true);
                }
                const auto clock = Clock::now();
                gap = std::max(gap, clock - looked);
                looked = clock;
                if (s.options.maxSeconds > 0 && clock >= deadline) {
                    result.timeLimitReached = true;
                    return pause(true);
                }
                if (seconds > 0 && clock + gap >= sliceEnd && i != first) return pause(false);
            }
            ++result.expanded;
            bool goesOn = false;
            int fresh = 0;  // successors added
            for (int m = 0; m < 4; ++m) {
                const internal::StepKind kind = now.kinds[b][m];
                if (kind == internal::StepKind::Died || kind == internal::StepKind::FellOut)
                    ++result.losingMoves;
                goesOn = goesOn || kind == internal::StepKind::Next;
                if (kind == internal::StepKind::Won) {
                    // The states before i are expanded, i's fresh successors stored after theirs.
                    s.walk = StateStore::WalkFrom(i, store.Size() - static_cast<std::size_t>(fresh));
                    s.winAt = i;
                    s.winMove = static_cast<Move>(m);
                    return rebuild();
                }
                if (kind == internal::StepKind::Outside) result.leftGrid = true;
                if (kind != internal::StepKind::Next) continue;
                const StateStore::Added added =
                    store.Insert(s.Successor(now, b, m), now.hashes[b][m], s.limit);
                if (added == StateStore::Added::Full) {
                    result.stateLimitReached = true;
                    return pause(true);
                }
                fresh += added == StateStore::Added::New;
            }
            store.Expanded(i, fresh);
            if (!goesOn) ++result.deadEnds;
        }
        if (s.aheadReady) prefetchMatches(ahead);
        s.current ^= 1;
    }
    result.verdict = result.leftGrid ? Verdict::Unknown : Verdict::Unsolvable;
    return pause(true);
}

SearchResult Solve(const Level& level, const SearchOptions& options) {
    Search search(level, options);
    search.Run();
    return search.Result();
}

}  // namespace solver

// The breadth-first search over the board engine's own boards.
#include "reference_search.h"

#include <algorithm>
#include <chrono>

namespace solver::internal {

// The limit is at least 1, leaving room for the start state. The start support becomes a list of 0
// to 2 zeros, since only its length is used in the search.
ReferenceSearch::ReferenceSearch(const Level& level, const SearchOptions& options)
    : options_(options),
      limit_(std::max<std::uint64_t>(options.maxStates, 1)),
      base_(rules::Board::FromLevel(
          level, std::vector<int>(static_cast<std::size_t>(std::clamp(options.startSupport, 0, 2)), 0))) {
    // The root gets index 0. Its parent and move are placeholders, as PathTo stops before reading
    // them.
    Add(base_, 0, Move::Left);
}

// Returns true when the search is over and false when the slice ran out; next_ then keeps the
// place for the next call. Time adds up in result.seconds across slices.
bool ReferenceSearch::Run(SearchResult& result, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const double spent = result.seconds;
    auto pause = [&](bool done) {
        result.seconds = spent + std::chrono::duration<double>(Clock::now() - started).count();
        if (done) result.states = states_.size();
        return done;
    };
    const std::size_t first = next_;  // a slice expands at least one state, so that slices go on
    for (; next_ < states_.size(); ++next_) {
        // The clock and the cancel flag are looked at once per 256 states, at indices 255, 511 and
        // so on.
        if ((next_ & 255) == 255) {
            if (options_.cancel && options_.cancel->load(std::memory_order_relaxed)) {
                result.cancelled = true;
                return pause(true);
            }
            const double now = std::chrono::duration<double>(Clock::now() - started).count();
            if (options_.maxSeconds > 0 && spent + now >= options_.maxSeconds) {
                result.timeLimitReached = true;
                return pause(true);
            }
            // A slice paused at index 255 resumes there and meets this test again; comparing with
            // first makes it expand that state before it can pause.
            if (seconds > 0 && now >= seconds && next_ != first) return pause(false);
        }
        if (!Expand(next_, result)) return pause(true);
    }
    // The queue ran dry without a win or a limit, so no kept state leads to one.
    result.verdict = Verdict::Unsolvable;
    return pause(true);
}

bool ReferenceSearch::Expand(std::size_t i, SearchResult& result) {
    ++result.expanded;
    bool goesOn = false;
    for (Move m : kAllMoves) {
        // PlayMove overwrites its board, so each move starts from a fresh copy.
        rules::Board b = Load(i);
        const std::optional<Outcome> outcome = PlayMove(b, m);
        if (!outcome) continue;
        if (*outcome == Outcome::Won) {
            // States are expanded in the order they were found, so the first win has the fewest
            // moves.
            result.moves = PathTo(i);
            result.moves.push_back(m);
            result.verdict = Verdict::Solvable;
            return false;
        }
        if (*outcome != Outcome::Playing) {
            ++result.losingMoves;
            continue;
        }
        // Set even if the resulting state is already known: a dead end is a state where every move
        // is refused or loses.
        goesOn = true;
        // Only a new state can hit the limit; repeats still pass when the table is full.
        if (!seen_.contains(KeyOf(b)) && states_.size() >= limit_) {
            result.stateLimitReached = true;
            return false;
        }
        Add(b, static_cast<std::uint32_t>(i), m);
    }
    if (!goesOn) ++result.deadEnds;
    return true;
}

// Apples need no count of their own: the worm and stone counts fix the other lengths, so the key's
// total length tells how many there are.
std::string ReferenceSearch::KeyOf(const rules::Board& b) {
    std::string key;
    auto put = [&](int v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(static_cast<int>(b.worm.size()));
    for (Cell c : b.worm) put(c.x), put(c.y);
    put(static_cast<int>(b.stones.size()));
    for (const rules::BoardStone& st : b.stones) put(st.id), put(st.cell.x), put(st.cell.y);
    for (Cell c : b.apples) put(c.x), put(c.y);
    put(std::min<int>(static_cast<int>(b.support.size()), 2));
    return key;
}

// The index is taken before the push, so it matches the new entry's position. A repeat is dropped,
// keeping the earlier parent.
void ReferenceSearch::Add(const rules::Board& b, std::uint32_t parent, Move move) {
    if (!seen_.emplace(KeyOf(b), static_cast<std::uint32_t>(states_.size())).second) return;
    states_.push_back(
        {b.worm, b.stones, b.apples, std::min<int>(static_cast<int>(b.support.size()), 2), parent, move});
}

rules::Board ReferenceSearch::Load(std::size_t i) const {
    rules::Board b = base_;
    const Moving& s = states_[i];
    b.worm = s.worm;
    b.stones = s.stones;
    b.apples = s.apples;
    // Only the support's length, capped at 2, was stored, so it is rebuilt with zeros.
    b.support.assign(static_cast<std::size_t>(s.support), 0);
    return b;
}

// Walks the parents back to the root, then reverses. For state 7 with parent 3, whose parent is 0,
// it collects the moves of 7 and 3 and returns them as 3, 7.
std::vector<Move> ReferenceSearch::PathTo(std::size_t i) const {
    std::vector<Move> moves;
    for (; i != 0; i = states_[i].parent) moves.push_back(states_[i].move);
    std::reverse(moves.begin(), moves.end());
    return moves;
}

}  // namespace solver::internal

// Internal to the solver: the breadth-first search over the board engine's own boards, each move
// played as its phases back to back (solver::PlayMove). The search takes it for a level holding a
// kind of cell the packed grid has no bit for, and tests check the packed search against it.
//
// A state is what moves (the worm, the stones, the apples) and the support list's length capped at
// 2, all the exit rule reads of it. The board is unbounded, and a worm or stone with nothing below
// falls out of it, so no state is outside.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "wriggle_solver/search.h"

namespace solver::internal {

class ReferenceSearch {
  public:
    ReferenceSearch(const Level& level, const SearchOptions& options);

    // Searches on for about this many seconds (0: until the answer), as Search::Run; true once the
    // answer is in result.
    bool Run(SearchResult& result, double seconds);

  private:
    struct Moving {
        std::vector<Cell> worm;
        std::vector<rules::BoardStone> stones;
        std::vector<Cell> apples;
        int support = 0;
        std::uint32_t parent = 0;
        Move move = Move::Left;
    };

    // Expands state i: false when the search ends (a win, or the state limit), with result filled.
    bool Expand(std::size_t i, SearchResult& result);
    static std::string KeyOf(const rules::Board& b);
    void Add(const rules::Board& b, std::uint32_t parent, Move move);
    rules::Board Load(std::size_t i) const;
    std::vector<Move> PathTo(std::size_t i) const;

    SearchOptions options_;
    std::uint64_t limit_ = 0;
    rules::Board base_;           // what never moves, and the start
    std::vector<Moving> states_;  // in discovery order: the queue
    std::unordered_map<std::string, std::uint32_t> seen_;
    std::size_t next_ = 0;  // the next state to expand
};

}  // namespace solver::internal

// The undo history of the board: one record of the board's logical state before every accepted
// move, most recent last. A record holds what the rules and the hint guide read (not what is
// drawn: pictures and poses are rebuilt from it), so restoring it gives the board exactly as it
// stood.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "platform/core/math.h"
#include "rules/level_text.h"

struct BoardRecord {
    std::vector<rules::Cell> worm;    // head first
    std::vector<rules::Cell> stones;  // in fall order (the order they were created in)
    std::vector<rules::Cell> apples;  // those not eaten, in listed order
    // The worm's support list of the latest gravity step, absent before the first one.
    bool hasSupport = false;
    std::vector<int> support;
    platform::Vec2 dir{};
    // The hint guide: on or off, the step it works on next, and its marker as it stood.
    bool isHint = false;
    int countHint = 0;
    bool markerShown = false;
    platform::Vec3 markerPosition{};
    platform::Vec3 markerAngles{};
    platform::Vec3 markerTurn{};  // the turn kept for a step whose code names no move
    int moves = 0;                // moves made in the attempt before this one
};

class UndoHistory {
  public:
    // Records beyond this many drop the oldest.
    static constexpr size_t kCapacity = 10000;

    void Push(BoardRecord record);
    std::optional<BoardRecord> Pop();
    void Clear() { records_.clear(); }
    size_t Depth() const { return records_.size(); }

  private:
    std::deque<BoardRecord> records_;
};

// A level of the editor as a share code and back (the format: wriggle_solver/share_code.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "levels/data_map.h"

// The level's code with its hint moves; nullopt with error set (one sentence for the player) when
// the level cannot be shared: it cannot be played yet, or does not fit a code.
std::optional<std::string> LevelCode(const DataMap& level, std::string* error);

struct CodeLevel {
    std::optional<DataMap> level;  // the board, with its hint steps when the code's moves win it
    std::string error;             // why there is none: one sentence for the player
    bool hintsDropped = false;     // the code carried moves that do not win the level
};
// Reads a code (or a link that ends in one) into a level record the editor can take.
CodeLevel ReadLevelCode(std::string_view text);

// Share codes for the editor's level records.
#include "app/editor/level_code.h"

#include "app/editor/editor_board.h"
#include "levels/user_levels.h"
#include "wriggle_solver/share_code.h"

std::optional<std::string> LevelCode(const DataMap& level, std::string* error) {
    EditorBoard board(level);
    std::vector<std::string> problems = board.Problems();
    if (!problems.empty()) {
        *error = "It cannot be shared before it can be played: " + problems.front();
        return std::nullopt;
    }
    solver::Level l = *board.ToLevel();
    std::string why;
    std::optional<std::string> code = solver::WriteShareCode(l, true, &why);
    if (!code) *error = "It cannot be shared: " + why + ".";
    return code;
}

CodeLevel ReadLevelCode(std::string_view text) {
    CodeLevel out;
    solver::ShareCodeRead read = solver::ReadShareCode(text);
    if (!read.level) {
        out.error = read.error;
        return out;
    }
    const solver::Level& l = *read.level;
    if (l.width > kUserLevelMaxWidth || l.height > kUserLevelMaxHeight) {
        out.error = "That level is " + std::to_string(l.width) + " x " + std::to_string(l.height) +
                    " cells; the editor takes 1 x 1 to " + std::to_string(kUserLevelMaxWidth) + " x " +
                    std::to_string(kUserLevelMaxHeight) + ".";
        return out;
    }
    // The bricks as a record lists them: walls, the worm from its head, then each kind in order.
    DataMap m;
    m.width = l.width;
    m.height = l.height;
    for (const rules::BrickRecord& b : rules::BricksOf(l)) m.bricks.push_back({b.x, b.y, b.id});
    for (const solver::HintStep& h : l.hints) m.hints.push_back({h.x, h.y, h.d});
    // What the editor refuses in a board of its own (two things in a cell, say) a code may not bring.
    std::vector<std::string> problems = EditorBoard(m).Problems();
    if (!problems.empty()) {
        out.error = "That level code describes a board the game cannot play: " + problems.front();
        return out;
    }
    out.level = std::move(m);
    out.hintsDropped = read.hintsDropped;
    return out;
}

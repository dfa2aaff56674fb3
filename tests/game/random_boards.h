// Random boards for tests that play the real game against the solver's model.
#pragma once

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "wriggle_solver/model.h"

// A random board up to 16 rows tall, so that pits reach past the 12-cell scan: uneven ground with
// pits, ledges, columns of stacked stones, a few of everything else, and a worm of two to four
// segments on free cells.
inline std::vector<std::string> RandomBoard(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int w = pick(4, 8), h = pick(5, 16);
    std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
    auto at = [&](int x, int y) -> char& {
        return rows[static_cast<size_t>(h - 1 - y)][static_cast<size_t>(x)];
    };
    for (int x = 0; x < w; ++x) {
        if (pick(0, 4) == 0) continue;  // a pit
        for (int y = 0, ground = pick(0, 2); y <= ground; ++y) at(x, y) = '#';
    }
    for (int i = pick(0, 3); i > 0; --i) {  // ledges
        int y = pick(1, h - 1), x0 = pick(0, w - 1);
        for (int x = x0; x < std::min(w, x0 + pick(1, 3)); ++x) at(x, y) = '#';
    }
    auto freeCell = [&]() -> std::optional<solver::Cell> {
        for (int tries = 0; tries < 50; ++tries) {
            solver::Cell c{pick(0, w - 1), pick(0, h - 1)};
            if (at(c.x, c.y) == '.') return c;
        }
        return std::nullopt;
    };
    for (int i = pick(0, 2); i > 0; --i)  // stacks of two or three stones
        if (auto c = freeCell())
            for (int k = 0, n = pick(2, 3); k < n && c->y + k < h && at(c->x, c->y + k) == '.'; ++k)
                at(c->x, c->y + k) = 'o';
    const std::pair<char, int> things[] = {
        {'o', pick(0, 3)}, {'@', pick(0, 3)}, {'^', pick(0, 2)}, {'*', pick(0, 1)}, {'E', 1}};
    for (auto [ch, count] : things)
        for (int i = 0; i < count; ++i)
            if (auto c = freeCell()) at(c->x, c->y) = ch;
    for (int attempt = 0; attempt < 20; ++attempt) {  // the worm: a self-avoiding walk
        auto start = freeCell();
        if (!start) break;
        std::vector<solver::Cell> worm{*start};
        for (int len = pick(2, 4); static_cast<int>(worm.size()) < len;) {
            std::vector<solver::Cell> options;
            for (solver::Move m : solver::kAllMoves) {
                solver::Cell n = worm.back() + solver::Delta(m);
                if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h || at(n.x, n.y) != '.') continue;
                if (std::find(worm.begin(), worm.end(), n) == worm.end()) options.push_back(n);
            }
            if (options.empty()) break;
            worm.push_back(options[static_cast<size_t>(pick(0, static_cast<int>(options.size()) - 1))]);
        }
        if (worm.size() < 2) continue;
        for (size_t i = 0; i < worm.size(); ++i)
            at(worm[i].x, worm[i].y) = i == 0 ? 'H' : static_cast<char>('a' + i - 1);
        return rows;
    }
    return {"aH.E", "####"};
}

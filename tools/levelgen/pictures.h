// Board pictures as the level tools change them, in the solver's alphabet (wriggle_solver/model.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace levelgen {

using Picture = std::vector<std::string>;  // top row first, as --draw prints

// Lets every stone drop onto what holds it (a wall, stone, apple, gear or the worm); a stone with
// nothing below it in the picture leaves it. The board then starts at rest.
inline Picture Settled(Picture p) {
    auto holds = [](char ch) {
        return ch == '#' || ch == 'o' || ch == '@' || ch == '*' || ch == 'H' || (ch >= 'a' && ch <= 'z');
    };
    const int h = static_cast<int>(p.size());
    for (int r = h - 1; r >= 0; --r)
        for (std::size_t c = 0; c < p[static_cast<std::size_t>(r)].size(); ++c) {
            if (p[static_cast<std::size_t>(r)][c] != 'o') continue;
            // A picture cannot show a stone in a thorn's or the exit's cell: one that would fall
            // through them is taken away, as is one that falls out of the picture.
            int to = r;
            while (to + 1 < h && p[static_cast<std::size_t>(to + 1)][c] == '.') ++to;
            p[static_cast<std::size_t>(r)][c] = '.';
            if (to + 1 < h && holds(p[static_cast<std::size_t>(to + 1)][c]))
                p[static_cast<std::size_t>(to)][c] = 'o';
        }
    return p;
}

}  // namespace levelgen

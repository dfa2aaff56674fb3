// Share codes: a level as a short line of text that a player can paste or put in a link, and back.
//
// A code is the prefix "wg", the format's version and a dot, then base64url (A-Z a-z 0-9 - _, no
// padding) of a bit string, then four characters of checksum. The bits, most significant first:
//
//   width, height                        Elias gamma each
//   walls                                one bit for the form, then either a bitmap of every
//                                        cell (row by row from the bottom, left to right) or the
//                                        lengths of alternating runs of empty and wall cells
//                                        (Elias gamma of length + 1), whichever is shorter
//   the worm                             the head's cell, gamma of the segments after it, then
//                                        each segment's direction from the one before (2 bits)
//   stones, thorns, apples, gears        per kind: gamma of count + 1, then each cell in order
//   the other kinds (version 2 only)     gamma of their number + 1, then per kind: gamma of its
//                                        cell code, gamma of count + 1, then each cell in order
//   the exit                             one bit, then its cell
//   hint moves                           one bit, then gamma of count + 1 and 2 bits per move
//
// A level whose cells are all of the first eight kinds is written in version 1, which has no list of
// other kinds, so that its code reads in every game; version 2 adds the list, for the kinds the rules
// table gained since. A reader takes every version up to its own, and refuses a kind it does not know
// with a sentence saying so.
//
// A cell is its index y * width + x in as few bits as width * height needs. The checksum is 24
// bits of FNV-1a over the characters before it, so a character lost, added or changed shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wriggle_solver/model.h"

namespace solver {

inline constexpr std::string_view kShareCodePrefix = "wg";
inline constexpr int kShareCodeVersion = 2;  // the newest version read and written
// The largest board a code carries, in cells.
inline constexpr int kShareCodeMaxCells = 4096;

// The level's code, with its hint steps as moves when withHints is true and they are moves the
// game accepts. nullopt with error set when the level cannot be written as a code (a cell outside
// its width and height, a board larger than kShareCodeMaxCells).
std::optional<std::string> WriteShareCode(const Level& level, bool withHints, std::string* error);

// A code around a body of base64url characters: the prefix, the version, the body and its
// checksum. For tests and fuzzing, which need codes of bits no game wrote.
std::string SealShareCode(std::string_view body, int version = 1);

// What a code holds. On error (one sentence for the player) level is empty: the code is not a
// level code, is damaged, is of another version, or describes a board the game cannot play. The
// level's hints are the steps of the code's moves when they win it; hintsDropped says that the
// code carried moves that do not.
struct ShareCodeRead {
    std::optional<Level> level;
    std::string error;
    bool hintsDropped = false;
};

// Reads a code; blanks around it are ignored, and so is everything up to "#level=" when the text
// is a whole link.
ShareCodeRead ReadShareCode(std::string_view text);

}  // namespace solver

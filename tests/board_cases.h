// The board cases that the solver's model and the real game both play: a board picture (the
// alphabet of wriggle_solver/model.h), moves, and after each move whether it was played, the
// outcome so far and, where given, the board. tests/solver checks the model against the pictures;
// tests/game plays the same cases through the real scene and compares it with the model.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "wriggle_solver/model.h"

namespace solver {

using Picture = std::vector<std::string>;

// Rows of a tall board: the top rows, then empty rows, then the bottom rows.
inline Picture Tall(Picture top, int emptyRows, const Picture& bottom) {
    const std::string empty(top.front().size(), '.');
    for (int i = 0; i < emptyRows; ++i) top.push_back(empty);
    top.insert(top.end(), bottom.begin(), bottom.end());
    return top;
}

constexpr bool kPlayed = true;
constexpr bool kRefused = false;

struct StepCase {
    char move;
    bool played;
    Outcome outcome;
    Picture board;  // after the move; empty: unchecked (a refused move must leave the board as it was)
};

struct ModelCase {
    const char* name;
    Picture board;
    std::vector<StepCase> steps;
    std::vector<int> startSupport = {};
};

inline void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.name;
}

inline const ModelCase kBoardCases[] = {
    // ---------------------------------------------------------------- refused moves
    {"RefusedByWall", {"#Ha", "###"}, {{'L', kRefused, Outcome::Playing, {}}}},
    {"RefusedByNeck", {"Ha.", "###"}, {{'R', kRefused, Outcome::Playing, {}}}},
    // The tail would leave its cell in the same move, but the move is refused all the same.
    {"RefusedByTailCell", {"Ha", "cb", "##"}, {{'D', kRefused, Outcome::Playing, {}}}},
    {"StoneBlockedByWall", {"#oHa", "####"}, {{'L', kRefused, Outcome::Playing, {}}}},
    {"StoneBlockedByStone", {".ooHa", "#####"}, {{'L', kRefused, Outcome::Playing, {}}}},
    {"StoneBlockedByApple", {"@oHa", "####"}, {{'L', kRefused, Outcome::Playing, {}}}},
    {"StoneBlockedByGear", {"*oHa", "####"}, {{'L', kRefused, Outcome::Playing, {}}}},
    {"StoneBlockedByWorm", {"..Ha", "..ob", "..dc", "####"}, {{'D', kRefused, Outcome::Playing, {}}}},

    // ---------------------------------------------------------------- pushes
    {"PushSideways", {".oHa", "####"}, {{'L', kPlayed, Outcome::Playing, {"oHa.", "####"}}}},
    {"PushOntoThornOnGround", {"^oHa", "####"}, {{'L', kPlayed, Outcome::Playing, {"oHa.", "####"}}}},
    {"PushedOverGapFallsInTheNextPass",
     {".oHa", ".###", "....", "#..."},
     {{'L', kPlayed, Outcome::Playing, {".Ha.", ".###", "o...", "#..."}}}},
    {"PushedIntoTheExitFallsThroughIt",
     {"EoHa", ".###", "#..."},
     {{'L', kPlayed, Outcome::Playing, {"EHa.", "o###", "#..."}}}},
    // The stone rests on the head, so the worm carries it.
    {"PushUpAndCarry",
     {"....", ".o..", ".H..", ".ab.", "####"},
     {{'U', kPlayed, Outcome::Playing, {".o..", ".H..", ".a..", ".b..", "####"}}}},
    {"PushDown",
     {".Ha.", ".o..", "....", "####"},
     {{'D', kPlayed, Outcome::Playing, {".a..", ".H..", ".o..", "####"}}}},

    // ---------------------------------------------------------------- stones
    // The tail leaves from under a stack; the upper stone, created first, still sees the lower one
    // in the first pass and falls only in the second, after the worm was found resting on it: the
    // worm is left hanging until its next move.
    {"StackUpperFirstFallsOnePassLater",
     {".Ha", ".ob", ".oc", ".ed", "##."},
     {{'L', kPlayed, Outcome::Playing, {"Hab", "..c", ".od", ".oe", "##."}},
      // The next move tests the hanging worm again: it drops onto the upper stone.
      {'D', kPlayed, Outcome::Playing, {"...", "abc", "Hod", ".oe", "##."}}}},
    {"StoneWithNothingBelowFallsOut",
     Tall({".oHa", ".###"}, 12, {"#..."}),
     {{'L', kPlayed, Outcome::Playing, Tall({".Ha.", ".###"}, 12, {"#..."})}}},
    {"StoneRestsOnGear",
     {".oHa", ".###", "*...", "####"},
     {{'L', kPlayed, Outcome::Playing, {".Ha.", "o###", "*...", "####"}}}},

    // ---------------------------------------------------------------- the worm falls
    {"DropsByTheSmallestCount",
     {"baH...", "###...", "......", "....#.", "######"},
     {{'R', kPlayed, Outcome::Playing, {".baH..", "###...", "......", "....#.", "######"}},
      {'R', kPlayed, Outcome::Playing, {}},
      {'R', kPlayed, Outcome::Playing, {"......", "###...", "...baH", "....#.", "######"}}}},
    {"ApplesAndTheExitHoldTheWorm",
     {"aH...", "#....", "..@.E", "####."},
     {{'R', kPlayed, Outcome::Playing, {".....", "#aH..", "..@.E", "####."}},
      {'R', kPlayed, Outcome::Playing, {".....", "#.aH.", "..@.E", "####."}},
      {'R', kPlayed, Outcome::Playing, {".....", "#..aH", "..@.E", "####."}},
      {'D', kPlayed, Outcome::Won, {}}}},
    {"SupportTwelveBelowHolds",
     Tall({"aH.."}, 11, {"####", "...."}),
     {{'R', kPlayed, Outcome::Playing, Tall({"...."}, 10, {".aH.", "####", "...."})}}},
    {"TwelveFreeCellsFallOut",
     Tall({"aH.."}, 12, {"####"}),
     {{'R', kPlayed, Outcome::FellOut, {}}, {'R', kRefused, Outcome::FellOut, {}}}},

    // ---------------------------------------------------------------- apples and hazards
    {"EatingGrowsIntoTheTailsOldCell",
     {"baH@.", "#####"},
     {{'R', kPlayed, Outcome::Playing, {"cbaH.", "#####"}},
      {'R', kPlayed, Outcome::Playing, {".cbaH", "#####"}}}},
    {"ThornPassedWhileFallingDoesNotKill",
     {"aH..", "##..", "..^.", "....", "####"},
     {{'R', kPlayed, Outcome::Playing, {}},
      {'R', kPlayed, Outcome::Playing, {"....", "##..", "..^.", "..aH", "####"}}}},
    {"RestingOnGearKills",
     {"aH*", "###"},
     {{'R', kPlayed, Outcome::Died, {}}, {'L', kRefused, Outcome::Died, {}}}},
    {"LandingOnThornKills",
     {"aH..", "##..", "...^", "####"},
     {{'R', kPlayed, Outcome::Playing, {}}, {'R', kPlayed, Outcome::Died, {"....", "##..", "..aH", "####"}}}},
    {"GearsHoldNoWorm",
     {"aH.", "#..", "..*", "...", "###"},
     {{'R', kPlayed, Outcome::Playing, {"...", "#..", "..*", ".aH", "###"}}}},

    // ---------------------------------------------------------------- the exit
    {"ExitFromTheSideWins",
     {"aHE", "###"},
     {{'R', kPlayed, Outcome::Won, {}}, {'L', kRefused, Outcome::Won, {}}}},
    {"ExitFromAboveWins", {"aH", "#E", "##"}, {{'D', kPlayed, Outcome::Won, {}}}},
    // Standing up gives a list of two entries; moving up again in one column, with no segment
    // resting on anything, the rule fails and the worm falls back.
    {"ExitUpInAColumnAfterTwoEntriesFails",
     {".E", "..", "aH", "##"},
     {{'U', kPlayed, Outcome::Playing, {".E", ".H", ".a", "##"}},
      {'U', kPlayed, Outcome::Playing, {".E", ".H", ".a", "##"}}}},
    // Only the head rests on something: one entry, and then even a column wins.
    {"ExitUpInAColumnAfterOneEntryWins",
     {".E..", "..Ha", ".#.."},
     {{'L', kPlayed, Outcome::Playing, {".E..", ".Ha.", ".#.."}}, {'U', kPlayed, Outcome::Won, {}}}},
    {"ExitUpInAColumnWithNoEarlierStepFails",
     {".E", ".H", ".a", "##"},
     {{'U', kPlayed, Outcome::Playing, {".E", ".H", ".a", "##"}}}},
    {"ExitUpInAColumnWithCarriedOneEntryWins",
     {".E", ".H", ".a", "##"},
     {{'U', kPlayed, Outcome::Won, {}}},
     {0}},
    {"ExitUpInAColumnWithCarriedTwoEntriesFails",
     {".E", ".H", ".a", "##"},
     {{'U', kPlayed, Outcome::Playing, {".E", ".H", ".a", "##"}}},
     {0, 0}},
    {"ExitUpBentAfterTwoEntriesWins",
     {".E...", ".Habc", ".....", "#####"},
     {{'U', kPlayed, Outcome::Won, {}}},
     {0, 0}},
};

}  // namespace solver

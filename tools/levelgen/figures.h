// The figures of a level set and the targets a shipped set must meet, for wriggle-levelgen's report
// and for any other set of generated levels (a puzzle a day) that wants the same judgement.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "wriggle_solver/measures.h"
#include "wriggle_solver/model.h"

namespace levelgen {

// Everything the report says about one level. The slow parts (removals, claims, ideas) are what the
// digest keeps.
struct LevelFigures {
    solver::Measures measures;
    std::vector<solver::Removal> removals;
    struct CheckedClaim {
        solver::Claim claim;
        solver::ClaimCheck check;
    };
    std::vector<CheckedClaim> claims;
    // For the late mixes: does each idea decide the level (unsolvable or 30 % off without it).
    std::map<solver::Idea, bool> decides;
};

// The ideas whose use across the late mixes is counted.
inline constexpr solver::Idea kMixedIdeas[] = {solver::Idea::ExitRule, solver::Idea::GearHold,
                                               solver::Idea::StoneFall};

// Measures a level fully: the depth figures, every removal, the given claims and, when late, the
// mixed ideas.
LevelFigures MeasureLevel(const solver::Level& level, const std::vector<solver::Claim>& claims, bool late,
                          std::uint64_t maxStates = 3'000'000);

// The generator's score of one board: high for a board that a greedy player finds hard for its length,
// with traps along the way and few forced or repeated steps, as the late targets ask; length counts
// only a little, and past 60 moves against it.
double DepthScore(const solver::Measures& m);

// A level of a set as the targets see it.
struct SetLevel {
    std::string chapter;  // levels of one chapter are neighbours
    LevelFigures figures;
};

// Where the targets apply, by 1-based level number; the set's last level past `offered` is a bonus,
// held only to the targets for every level.
struct SetShape {
    int offered = 60;
    int lateFrom = 41;    // the late mixes: depth targets per level
    int middleFrom = 21;  // up to lateFrom - 1: the median best-first ratio
};

// The targets, each failure one line naming the level and what failed; empty when the set passes.
std::vector<std::string> TargetFailures(const std::vector<SetLevel>& set, const SetShape& shape = {});

// The digest: one line per level with its board's fingerprint and every figure, so that a test can
// check the set against the targets without the removal solves.
std::string BoardFingerprint(const solver::Level& level);
std::string DigestLine(const solver::Level& level, const LevelFigures& f);
// Reads one digest line; false when it is not one. fingerprint receives the board's.
bool ParseDigestLine(const std::string& line, std::string* fingerprint, LevelFigures* f);

}  // namespace levelgen

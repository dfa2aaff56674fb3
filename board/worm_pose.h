// The worm's drawn pose: a pure function of its cells, the step under way (a move, a drop, or a
// crawl step into the exit, as the rules engine's phases gave it) and the time since that step
// began. The body is a path through the
// centres of its cells, each bend rounded into an arc, and every segment sits at a place along it;
// a segment on its way from one cell to the next moves along the body's own path, so the body
// never comes apart. The segments' own transforms keep gliding in straight lines (they time the
// waits of the rules); the drawing reads this pose instead.
#pragma once

#include <optional>
#include <vector>

#include "board/worm_phases.h"
#include "platform/core/math.h"

namespace board {

// One step of the worm's motion, in board units, head first.
struct WormStep {
    std::vector<platform::Vec2> from;  // the cells before the step
    std::vector<platform::Vec2> to;    // the cells after it (the worm as the rules see it now)
    float seconds = 0;                 // since the step began
    float speed = 640;                 // glide speed, board units per second
    // The cell the tail last left before the step, when it is known: the tail trails toward it,
    // so a bend the tail has just rounded stays round under it.
    std::optional<platform::Vec2> trail;
    // The cells the head passed between from[0] and to[0], in order, when a rule carried the worm on
    // past one cell (the body follows the head cell by cell); empty for a step of one cell.
    std::vector<platform::Vec2> via = {};
};

class WormPose {
  public:
    // cell: the cell pitch. swallow: the exit's cell, when the worm is crawling into it.
    WormPose(const WormStep& step, float cell, std::optional<platform::Vec2> swallow = std::nullopt);

    enum class Kind { Rest, Move, Drop };
    Kind kind() const { return kind_; }
    float Progress() const { return t_; }  // 0 at the start of the step, 1 at its end
    float Cell() const { return cell_; }

    // The cell the tail last left once this step is over (for the next step's WormStep::trail).
    std::optional<platform::Vec2> TrailAfter() const { return trailAfter_; }

    // Segment i's place along the path: 0 is the first path point (the head's cell, or the cell
    // it is moving into), each cell step further is 1.
    const std::vector<float>& Places() const { return at_; }
    const std::vector<platform::Vec2>& Path() const { return path_; }
    // Where the part of the body inside the exit begins (places below it are hidden); none when
    // nothing is inside.
    std::optional<float> Swallowed() const { return swallowed_; }

    // The point at place u, and the unit direction of travel there (toward the head).
    platform::Vec2 Point(float u) const;
    platform::Vec2 Forward(float u) const;
    // The corner radius at path point k, in cells (0 where the path runs straight).
    float Radius(size_t k) const;

    // Places between u0 and u1 where the path bends enough that a strip along it needs a cut:
    // a few along every bend's arc, however tight, in order.
    std::vector<float> BendPlaces(float u0, float u1, int perHalfArc = 4) const;

    // The distance from p to the drawn centreline (places Places().front() to .back()), board units.
    float DistanceToCentreline(platform::Vec2 p) const;

  private:
    struct Located {
        platform::Vec2 point, tangent;  // tangent points toward larger places
    };
    Located Locate(float u) const;
    bool IsCorner(size_t k) const;

    Kind kind_ = Kind::Rest;
    float t_ = 1;
    float cell_;
    std::vector<platform::Vec2> path_;
    std::vector<float> at_;
    std::vector<float> radius_;
    platform::Vec2 offset_{};  // a drop's remaining way up
    std::optional<float> swallowed_;
    std::optional<platform::Vec2> trailAfter_;
};

// Where the board's cells are, in board units: the point of cell (0, 0) and the pitch.
struct CellGrid {
    platform::Vec2 origin;
    float cell = 128;
    platform::Vec2 At(rules::Cell c) const {
        return origin + platform::Vec2{static_cast<float>(c.x) * cell, static_cast<float>(c.y) * cell};
    }
};

// The step under way at game time now, read off the worm's cells as the rules hold them and the
// record of its latest phases: the latest drop while the worm stands where it left it, else the
// latest move or crawl step while it stands where that left it, else nothing (the worm stands
// where a build or an undo put it). speed: the glide speed, board units per second.
WormStep StepOf(const std::vector<rules::Cell>& worm, const WormPhases& phases, double now,
                const CellGrid& grid, float speed);
// The drawn pose: the step under way, and the exit's cell once the worm crawls into it.
WormPose PoseOf(const std::vector<rules::Cell>& worm, std::optional<rules::Cell> exit,
                const WormPhases& phases, double now, const CellGrid& grid, float speed);

}  // namespace board

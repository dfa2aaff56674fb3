// The latest phases of the worm's motion, as the rules engine gave them, each with the game time
// it began. The worm controller keeps this record where it calls the engine; the drawing reads it
// with the worm's cells (board::PoseOf), so the drawn pose is a function of the two and the time
// now, whatever the segments' transforms do.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "rules/board.h"

namespace board {

class WormPhases {
  public:
    // The latest shift of the body: a move, or a crawl step into the exit.
    struct Shift {
        rules::MoveEvents events;         // a crawl step's: accepted, the cell its tail left, the head
        std::vector<rules::Cell> worm;    // the worm's cells after it
        std::vector<rules::Cell> before;  // and before it
        bool crawl = false;
        double began = 0;
    };
    // The worm's fall in the gravity step after that shift, when it dropped or fell out.
    struct Drop {
        rules::GravityEvents events;
        std::vector<rules::Cell> worm;  // the worm's cells after it
        double began = 0;
    };

    // now: the game time of the frame the phase is played in. A phase's glides take their first
    // step in that frame, so the phase began a frame's time before it (frameTime).
    void Moved(const rules::Board& before, const rules::Phase<rules::MoveEvents>& phase, double now,
               float frameTime);
    void Crawled(const rules::Board& before, const rules::Board& after, double now, float frameTime);
    void Fell(const rules::Phase<rules::GravityEvents>& phase, double now, float frameTime);
    // The landing (rules::LandingStep) after a drop: the drop is over.
    void Landed(double now);
    // The worm was put where it stands (a build, an undo): no phase leads to it.
    void Clear();

    const std::optional<Shift>& LatestShift() const { return shift_; }
    const std::optional<Drop>& LatestDrop() const { return drop_; }
    // When the drop was over: the landing after it.
    std::optional<double> Landing() const { return landed_; }
    // The cell the tail left in the shift before the latest (moved down with any drop since), when
    // known: the tail trails toward it while it rounds a bend.
    std::optional<rules::Cell> Trail() const { return trail_; }
    // Counts every record and clear: equal revisions of one record, equal contents.
    uint64_t Revision() const { return revision_; }

  private:
    void Shifted(Shift shift);
    std::optional<Shift> shift_;
    std::optional<Drop> drop_;
    std::optional<double> landed_;
    std::optional<rules::Cell> trail_;
    uint64_t revision_ = 0;
};

}  // namespace board

// The record of the worm's latest phases.
#include "board/worm_phases.h"

namespace board {

void WormPhases::Shifted(Shift shift) {
    // Where the tail last left a cell before this shift: the previous shift's old tail cell, unless
    // the worm grew a new tail on it, and carried down with the fall after it.
    std::optional<rules::Cell> trail;
    // After a move carried on past one cell the tail left several: none is kept.
    if (shift_ && shift_->events.headPath.size() <= 1)
        trail = shift_->events.eatenApple ? trail_ : std::optional<rules::Cell>(shift_->events.oldTail);
    if (trail && drop_) trail->y -= drop_->events.drop;
    trail_ = trail;
    shift_ = std::move(shift);
    drop_.reset();
    landed_.reset();
    ++revision_;
}

void WormPhases::Moved(const rules::Board& before, const rules::Phase<rules::MoveEvents>& phase, double now,
                       float frameTime) {
    if (!phase.events.accepted) return;
    Shifted({phase.events, phase.board.worm, before.worm, false, now - frameTime});
}

void WormPhases::Crawled(const rules::Board& before, const rules::Board& after, double now, float frameTime) {
    if (before.worm.empty() || after.worm.empty()) return;
    rules::MoveEvents e;
    e.accepted = true;
    e.oldTail = before.worm.back();
    e.head = after.worm.front();
    Shifted({e, after.worm, before.worm, true, now - frameTime});
}

void WormPhases::Fell(const rules::Phase<rules::GravityEvents>& phase, double now, float frameTime) {
    if (phase.events.won || phase.events.worm == rules::WormFall::Stands) return;
    drop_ = Drop{phase.events, phase.board.worm, now - frameTime};
    landed_.reset();
    ++revision_;
}

void WormPhases::Landed(double now) {
    if (!drop_) return;
    landed_ = now;
    ++revision_;
}

void WormPhases::Clear() {
    shift_.reset();
    drop_.reset();
    landed_.reset();
    trail_.reset();
    ++revision_;
}

}  // namespace board

// The phases of a move on the integer board.
#include "rules/board.h"

#include <algorithm>
#include <utility>

namespace rules {

namespace {

bool Contains(const std::vector<Cell>& cells, Cell c) {
    return std::find(cells.begin(), cells.end(), c) != cells.end();
}

Cell Below(Cell c, int k) {
    return {c.x, c.y - k};
}

// Each stone in creation order looks at most kScanDepth cells down and falls onto the first thing
// that holds it, seeing the stones before it where they have just landed. A stone with nothing below
// leaves the board at once, so nothing later in the pass rests on it.
std::vector<StoneFall> StonesPass(Board& b) {
    std::vector<StoneFall> falls;
    for (std::size_t i = 0; i < b.stones.size();) {
        BoardStone& s = b.stones[i];
        const std::optional<int> free = b.FreeCellsBelow(s.cell, kHoldsStone);
        if (!free) {
            falls.push_back({s.id, s.cell, Below(s.cell, kScanDepth), true});
            b.stones.erase(b.stones.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (*free > 0) {
            falls.push_back({s.id, s.cell, Below(s.cell, *free), false});
            s.cell = Below(s.cell, *free);
        }
        ++i;
    }
    return falls;
}

}  // namespace

// ============================================================================ the board

Board Board::FromLevel(const Level& level, std::vector<int> support) {
    Board b;
    b.walls = level.walls;
    b.thorns = level.thorns;
    b.gears = level.gears;
    b.others = level.others;
    b.exit = level.exit;
    b.worm = level.worm;
    for (std::size_t i = 0; i < level.stones.size(); ++i)
        b.stones.push_back({static_cast<int>(i), level.stones[i]});
    b.apples = level.apples;
    b.support = std::move(support);
    if (b.worm.size() >= 2) b.heading = {b.worm[0].x - b.worm[1].x, b.worm[0].y - b.worm[1].y};
    return b;
}

int Board::StoneIndexAt(Cell c) const {
    for (std::size_t i = 0; i < stones.size(); ++i)
        if (stones[i].cell == c) return static_cast<int>(i);
    return -1;
}

int Board::AppleIndexAt(Cell c) const {
    auto it = std::find(apples.begin(), apples.end(), c);
    return it == apples.end() ? -1 : static_cast<int>(it - apples.begin());
}

Things Board::ThingsAt(Cell c) const {
    Things t = 0;
    if (Contains(walls, c)) t |= kWall;
    if (Contains(thorns, c)) t |= kThorn;
    if (Contains(gears, c)) t |= kGear;
    for (const KindCell& o : others)
        if (o.cell == c) t |= ThingOf(o.kind);
    if (exit && *exit == c) t |= kExit;
    if (AppleIndexAt(c) >= 0) t |= kApple;
    if (StoneIndexAt(c) >= 0) t |= kStone;
    if (Contains(worm, c)) t |= kWorm;
    return t;
}

std::optional<int> Board::FreeCellsBelow(Cell c, Things holds) const {
    return rules::FreeCellsBelow([&](int k) { return ThingsAt(Below(c, k)); }, holds);
}

bool Board::OnHazard() const {
    for (Cell c : worm)
        if (ThingsAt(c) & kHazards) return true;
    return false;
}

// ============================================================================ the phases

Phase<MoveEvents> MoveStep(const Board& board, Move move) {
    Phase<MoveEvents> out{board, {}};
    Board& b = out.board;
    MoveEvents& e = out.events;
    if (b.worm.size() < 2) return out;
    const Step d = Direction(move);
    const Cell target = b.worm[0] + d;
    // The tail's cell blocks too, though the tail would leave it in the same step.
    if (b.ThingsAt(target) & kBlocksWorm) return out;
    // A push is decided on the cells the stones own now, whatever is still gliding: the stone's next
    // cell must be free of what keeps a pushed stone out.
    const int stone = b.StoneIndexAt(target);
    if (stone >= 0 && (b.ThingsAt(target + d) & kBlocksPush)) return out;

    e.accepted = true;
    if (stone >= 0) {
        e.pushedStone = stone;
        e.stoneFrom = target;
        e.stoneTo = target + d;
        b.stones[static_cast<std::size_t>(stone)].cell = target + d;
    }
    e.oldTail = b.worm.back();
    for (std::size_t i = b.worm.size() - 1; i > 0; --i) b.worm[i] = b.worm[i - 1];
    b.worm[0] = target;
    b.heading = d;
    if (int apple = b.AppleIndexAt(target); apple >= 0) {
        e.eatenApple = apple;
        b.apples.erase(b.apples.begin() + apple);
        b.worm.push_back(e.oldTail);  // the new tail fills the cell the tail has just left
    }
    e.head = target;
    e.headPath = {target};
    return out;
}

bool ExitRuleHolds(const Board& b) {
    const std::size_t previous = b.support.size();
    if (previous == 1) return true;
    if (previous >= 2) {
        for (Cell c : b.worm)
            if (b.ThingsAt(Below(c, 1)) & kRestsAtExit) return true;
    }
    if (!(b.heading == Step{0, 1})) return true;
    for (Cell c : b.worm)
        if (c.x != b.worm[0].x) return true;
    return false;
}

Phase<GravityEvents> GravityStep(const Board& board) {
    Phase<GravityEvents> out{board, {}};
    Board& b = out.board;
    GravityEvents& e = out.events;
    if (b.worm.empty()) return out;
    if (b.exit && b.worm[0] == *b.exit && ExitRuleHolds(b)) {
        e.won = true;
        return out;  // nothing else is looked at, and the support list keeps the previous step's
    }
    e.hazard = b.OnHazard();  // the step still runs to its end
    e.firstPass = StonesPass(b);

    std::vector<int> support;
    for (Cell c : b.worm)
        if (const std::optional<int> free = b.FreeCellsBelow(c, kHoldsWorm)) support.push_back(*free);
    b.support = support;

    if (support.empty()) {
        e.worm = WormFall::FallsOut;
        e.drop = kScanDepth;
    } else {
        e.drop = *std::min_element(support.begin(), support.end());
        e.worm = e.drop == 0 ? WormFall::Stands : WormFall::Drops;
    }
    for (Cell& c : b.worm) c.y -= e.drop;
    // After a drop the worm is not tested for support again until the next move, so a stone that
    // falls from under it now leaves it hanging.
    e.secondPass = StonesPass(b);
    e.landingDue = e.worm != WormFall::Stands;
    return out;
}

Phase<LandingEvents> LandingStep(const Board& board) {
    return {board, {board.OnHazard()}};
}

Board CrawlStep(const Board& board) {
    Board b = board;
    if (b.worm.empty()) return b;
    for (std::size_t i = b.worm.size() - 1; i > 0; --i) b.worm[i] = b.worm[i - 1];
    b.worm[0] = b.worm[0] + b.heading;
    return b;
}

}  // namespace rules

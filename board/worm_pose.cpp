// The worm's path pose.
#include "board/worm_pose.h"

#include <algorithm>
#include <cmath>

using platform::Vec2;

namespace board {

namespace {

constexpr float kQuarterArc = 0.785398163f;  // a quarter circle's length over its radius
// A bend just made (or just left) is drawn nearly sharp, so a segment resting in a cell's centre
// starts and ends its step there; a little rounding keeps the arc's direction defined.
constexpr float kMinRadius = 0.02f;

bool Near(Vec2 a, Vec2 b, float cell) {
    return (a - b).SqrMagnitude() < cell * cell * 1e-4f;
}

Vec2 Unit(Vec2 v) {
    float m = v.Magnitude();
    return m > 0 ? v / m : Vec2{1, 0};
}

float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}

}  // namespace

WormPose::WormPose(const WormStep& step, float cell, std::optional<Vec2> swallow) : cell_(cell) {
    const auto& from = step.from;
    const auto& to = step.to;
    const size_t n = from.size();
    auto timed = [&](float distance) {
        float duration = step.speed > 0 ? distance / step.speed : 0;
        t_ = duration > 0 ? std::clamp(step.seconds / duration, 0.0f, 1.0f) : 1.0f;
    };
    auto onePitch = [&](Vec2 a, Vec2 b) { return std::fabs((a - b).Magnitude() - cell) < cell * 0.01f; };
    bool moved = n > 0 && (to.size() == n || to.size() == n + 1) && onePitch(to[0], from[0]);
    // Each segment takes the cell of the one ahead; a segment grown by eating stays in the cell
    // the tail left.
    for (size_t i = 1; moved && i < to.size(); ++i) moved = Near(to[i], from[std::min(i, n) - 1], cell);
    // Carried on: the path runs from the head's cell back through the cells it passed to the body
    // before the move, and each segment took the cell k places ahead of it.
    const size_t k = step.via.size() + 1;
    std::vector<Vec2> carried;
    if (!step.via.empty() && n > 0 && (to.size() == n || to.size() == n + 1)) {
        carried.push_back(to[0]);
        carried.insert(carried.end(), step.via.rbegin(), step.via.rend());
        carried.insert(carried.end(), from.begin(), from.end());
        bool fits = true;
        for (size_t i = 1; fits && i < carried.size(); ++i) fits = onePitch(carried[i - 1], carried[i]);
        for (size_t i = 0; fits && i < to.size(); ++i) fits = Near(to[i], carried[i], cell);
        if (!fits) carried.clear();
    }
    moved = moved && step.via.empty();
    bool dropped = !moved && carried.empty() && n > 0 && to.size() == n;
    Vec2 d = dropped ? to[0] - from[0] : Vec2{};
    dropped = dropped && d.x == 0 && d.y < 0;
    for (size_t i = 1; dropped && i < n; ++i) dropped = Near(to[i] - from[i], d, cell);

    // The trail is kept only while it is the cell just behind the tail.
    auto behind = [&](const std::vector<Vec2>& cells, std::optional<Vec2> trail) -> std::optional<Vec2> {
        if (!trail || cells.empty()) return std::nullopt;
        if (std::fabs((*trail - cells.back()).Magnitude() - cell) > cell * 0.01f) return std::nullopt;
        if (cells.size() > 1 && Near(*trail, cells[cells.size() - 2], cell)) return std::nullopt;
        return trail;
    };
    if (!carried.empty()) {
        kind_ = Kind::Move;
        timed(static_cast<float>(k) * cell);
        path_ = carried;
        std::optional<Vec2> trail = behind(from, step.trail);
        if (trail) path_.push_back(*trail);
        const float back = static_cast<float>(k) * (1 - t_);
        for (size_t i = 0; i < n; ++i) at_.push_back(static_cast<float>(i) + back);
        // Grown on the first cell, the new tail follows for the others.
        if (to.size() > n) at_.push_back(static_cast<float>(n) + static_cast<float>(k - 1) * (1 - t_));
        const size_t behindTail = to.size();
        if (behindTail < path_.size()) trailAfter_ = path_[behindTail];
    } else if (moved) {
        kind_ = Kind::Move;
        timed(cell);
        path_.push_back(to[0]);
        path_.insert(path_.end(), from.begin(), from.end());
        std::optional<Vec2> trail = behind(from, step.trail);
        if (trail) path_.push_back(*trail);
        for (size_t i = 0; i < n; ++i) at_.push_back(static_cast<float>(i) + 1 - t_);
        if (to.size() > n) {
            at_.push_back(static_cast<float>(n));  // grown: the new tail stays
            trailAfter_ = trail;
        } else {
            trailAfter_ = from.back();
        }
    } else {
        path_ = to;
        std::optional<Vec2> trail = behind(dropped ? from : to, step.trail);
        if (trail) path_.push_back(dropped ? *trail + (to[0] - from[0]) : *trail);
        for (size_t i = 0; i < to.size(); ++i) at_.push_back(static_cast<float>(i));
        if (trail) trailAfter_ = path_.back();
        if (dropped) {
            kind_ = Kind::Drop;
            timed(-d.y);
            offset_ = d * -(1 - t_);
        }
    }

    // A bend is rounded as far as the head has gone past it, up to half a cell: so a bend the
    // head makes grows from sharp as the head leaves it (the head rested in the cell's centre).
    // Behind, the path runs on through the cell the tail left, so a bend stays round while the
    // tail rounds it and the tail comes to rest trailing toward that cell.
    radius_.assign(path_.size(), 0);
    if (!at_.empty())
        for (size_t k = 1; k + 1 < path_.size(); ++k) {
            if (!IsCorner(k)) continue;
            float reach = static_cast<float>(k) - at_.front();
            radius_[k] = std::max(kMinRadius, 0.5f * std::clamp(reach, 0.0f, 1.0f));
        }
    if (swallow)
        for (size_t k = 0; k < path_.size(); ++k)
            if (Near(path_[k], *swallow, cell)) {
                swallowed_ = static_cast<float>(k);
                break;
            }
}

bool WormPose::IsCorner(size_t k) const {
    if (k == 0 || k + 1 >= path_.size()) return false;
    Vec2 a = Unit(path_[k] - path_[k - 1]), b = Unit(path_[k + 1] - path_[k]);
    return std::fabs(a.x * b.y - a.y * b.x) > 0.5f;
}

float WormPose::Radius(size_t k) const {
    return k < radius_.size() ? radius_[k] : 0;
}

WormPose::Located WormPose::Locate(float u) const {
    const size_t count = path_.size();
    if (count == 0) return {offset_, {1, 0}};
    if (count == 1) return {path_[0] + offset_, {-1, 0}};
    // Past either end the path runs on straight.
    if (u < 0) {
        Vec2 dir = Unit(path_[1] - path_[0]);
        return {path_[0] + dir * (u * cell_) + offset_, dir};
    }
    float last = static_cast<float>(count - 1);
    if (u > last) {
        Vec2 dir = Unit(path_[count - 1] - path_[count - 2]);
        return {path_[count - 1] + dir * ((u - last) * cell_) + offset_, dir};
    }
    size_t k = std::min(static_cast<size_t>(u), count - 2);
    float f = u - static_cast<float>(k);  // 0..1 within the step from point k to k+1
    Vec2 a = path_[k], b = path_[k + 1], mid = (a + b) * 0.5f, dir = Unit(b - a);
    // The arc of the bend at point j: from its side toward point j-1 (theta 0) to its side toward
    // j+1 (theta a quarter turn), a quarter circle of radius R about centre O.
    auto arc = [&](size_t j, float theta) -> Located {
        float r = radius_[j] * cell_;
        Vec2 c1 = Unit(path_[j - 1] - path_[j]), c2 = Unit(path_[j + 1] - path_[j]);
        Vec2 o = path_[j] + (c1 + c2) * r;
        Vec2 p = o - c2 * (r * std::cos(theta)) - c1 * (r * std::sin(theta));
        Vec2 tan = Unit(c2 * std::sin(theta) - c1 * std::cos(theta));
        return {p, tan};
    };
    Located out;
    if (f <= 0.5f) {
        // From point k (or the middle of its bend) to the middle of the step.
        float g = f * 2;
        if (IsCorner(k)) {
            float r = radius_[k] * cell_, arcLen = r * kQuarterArc * 0.5f, line = cell_ * 0.5f - r;
            float s = g * (arcLen + line);
            if (s < arcLen)
                out = arc(k, kQuarterArc * (1 + s / arcLen));
            else
                out = {a + dir * (r + (s - arcLen)), dir};
        } else {
            out = {a + dir * (g * cell_ * 0.5f), dir};
        }
    } else {
        float g = (f - 0.5f) * 2;
        if (IsCorner(k + 1)) {
            float r = radius_[k + 1] * cell_, arcLen = r * kQuarterArc * 0.5f, line = cell_ * 0.5f - r;
            float s = g * (arcLen + line);
            if (s < line)
                out = {mid + dir * s, dir};
            else
                out = arc(k + 1, kQuarterArc * ((s - line) / arcLen));
        } else {
            out = {mid + dir * (g * cell_ * 0.5f), dir};
        }
    }
    out.point += offset_;
    return out;
}

std::vector<float> WormPose::BendPlaces(float u0, float u1, int perHalfArc) const {
    std::vector<float> out;
    for (size_t k = 1; k + 1 < path_.size(); ++k) {
        if (!IsCorner(k)) continue;
        // Half the arc lies in each half-step beside the corner: the share of the half-step's
        // places it takes (places map evenly onto the half-step's length).
        float r = radius_[k] * cell_, arcLen = r * kQuarterArc * 0.5f, line = cell_ * 0.5f - r;
        float share = 0.5f * arcLen / (arcLen + line);
        for (int i = -perHalfArc; i <= perHalfArc; ++i) {
            float u = static_cast<float>(k) + share * static_cast<float>(i) / static_cast<float>(perHalfArc);
            if (u > u0 && u < u1) out.push_back(u);
        }
    }
    return out;
}

Vec2 WormPose::Point(float u) const {
    return Locate(u).point;
}

Vec2 WormPose::Forward(float u) const {
    return -Locate(u).tangent;
}

float WormPose::DistanceToCentreline(Vec2 p) const {
    if (at_.empty()) return 1e9f;
    float u0 = swallowed_ ? std::max(at_.front(), *swallowed_) : at_.front(), u1 = at_.back();
    float best = 1e9f;
    Vec2 prev = Point(u0);
    for (float u = u0;; u = std::min(u1, u + 1.0f / 32)) {
        Vec2 q = Point(u);
        // The distance to the chord from the previous sample.
        Vec2 ab = q - prev;
        float len2 = ab.SqrMagnitude();
        float h = len2 > 0 ? std::clamp(Dot(p - prev, ab) / len2, 0.0f, 1.0f) : 0;
        best = std::min(best, (p - (prev + ab * h)).Magnitude());
        prev = q;
        if (u >= u1) break;
    }
    return best;
}

WormStep StepOf(const std::vector<rules::Cell>& worm, const WormPhases& phases, double now,
                const CellGrid& grid, float speed) {
    auto points = [&](const std::vector<rules::Cell>& cells, size_t first = 0) {
        std::vector<Vec2> out;
        for (size_t i = first; i < cells.size(); ++i) out.push_back(grid.At(cells[i]));
        return out;
    };
    WormStep step;
    step.speed = speed;
    step.to = points(worm);
    step.from = step.to;
    step.seconds = 1e3f;  // nothing under way: the latest step is over
    const auto& shift = phases.LatestShift();
    const auto& drop = phases.LatestDrop();
    // The cell the tail left before the latest shift, and after it (where a drop takes it from).
    std::optional<Vec2> trailBefore, trailAfter;
    if (phases.Trail()) trailBefore = grid.At(*phases.Trail());
    if (shift) trailAfter = shift->events.eatenApple ? trailBefore : grid.At(shift->events.oldTail);
    if (drop && drop->worm == worm) {
        // The whole shape comes down from where the shift left it.
        Vec2 up{0, static_cast<float>(drop->events.drop) * grid.cell};
        for (Vec2& p : step.from) p += up;
        step.trail = trailAfter;
        if (!phases.Landing()) step.seconds = static_cast<float>(now - drop->began);
    } else if (shift && !drop && shift->worm == worm && shift->events.headPath.size() > 1) {
        // Carried on past one cell: from the cells before the move, along the head's path.
        step.from = points(shift->before);
        for (size_t i = 0; i + 1 < shift->events.headPath.size(); ++i)
            step.via.push_back(grid.At(shift->events.headPath[i]));
        step.seconds = static_cast<float>(now - shift->began);
    } else if (shift && !drop && shift->worm == worm) {
        // Each segment comes from the cell of the one behind it; the tail from the cell it left,
        // unless it is new (grown on that cell).
        step.from = points(worm, 1);
        if (!shift->events.eatenApple) step.from.push_back(grid.At(shift->events.oldTail));
        step.trail = trailBefore;
        step.seconds = static_cast<float>(now - shift->began);
    }
    return step;
}

WormPose PoseOf(const std::vector<rules::Cell>& worm, std::optional<rules::Cell> exit,
                const WormPhases& phases, double now, const CellGrid& grid, float speed) {
    const auto& shift = phases.LatestShift();
    std::optional<Vec2> swallow;
    if (exit && shift && shift->crawl) swallow = grid.At(*exit);
    return WormPose(StepOf(worm, phases, now, grid, speed), grid.cell, swallow);
}

}  // namespace board

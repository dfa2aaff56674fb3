// The worm's body mesh along its path.
#include "app/game/worm_body.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>

#include "app/game/layout/art.h"
#include "board/part_manager.h"
#include "board/worm_manager.h"
#include "levels/map_manager.h"

using namespace platform;

namespace {

constexpr float kSampleStep = 1.0f / 8;  // places between the strip's cuts_ across the body
const Color kOutline = Color::Hex(0x2B2340);
// Where the head's dome ends and its neck begins, in cells behind its middle (x 26 of 128).
constexpr float kDomeBack = (64.0f - 26.0f) / 128.0f;
constexpr float kOutlineWidth = 6;  // picture units
// Cuts across the tail per half of a bend's arc: the whole tail picture may lie on one tight arc,
// where each piece's two triangles stretch the picture unevenly unless the pieces are short.
constexpr int kTailArcCuts = 8;

// The next place to cut a strip across after u: on the grid of kSampleStep, skipping a cut that
// would leave a sliver (the software rasteriser draws a degenerate triangle as a stray line).
float NextCut(float u, float end) {
    float next = (std::floor(u / kSampleStep) + 1) * kSampleStep;
    if (next - u < 1e-3f) next += kSampleStep;
    if (end - next < 1e-3f) next = end;
    return std::min(next, end);
}

// The outline beneath the tail, as a share of kOutlineHalf at x along the picture: a rounded cap
// a rim wider than the tail picture all round, its tip too, so that where the rasteriser thins
// the picture's own drawn outline round a bend this one still shows. The tail pictures share one
// outline path; its growth pops are that path shrunk toward the joint (tip at x 72) and swollen
// past it (tip at x 4.7, 49 wide).
struct TailCap {
    float tip = 14, half = 47;  // where the picture's path ends and its half width with the stroke
    float operator()(float x) const {
        constexpr float kRim = 6, kStroke = 3, kSide = 3;
        float px = x * 128, end = tip - kStroke - kRim, full = tip + 46;
        if (px >= full) return (half + kSide) / 47;
        float d = (full - px) / (full - end);
        return d >= 1 ? 0 : (half + kSide) / 47 * std::sqrt(1 - d * d);
    }
    static TailCap Of(const Sprite& s) {
        const std::string& path = s ? s->path : std::string();
        if (path.find("tail_pop") == std::string::npos) return {};
        return path.find("_0") != std::string::npos ? TailCap{72, 47} : TailCap{4.7f, 50};
    }
};

Vec2 Left(Vec2 forward) {
    return {-forward.y, forward.x};
}

}  // namespace

// ---------------------------------------------------------------- the mesh

void WormBody::Awake() {
    maskable = false;
    // The portal's disc over the body's end while it crawls in (drawn after the mesh: a child).
    GameObject* disc = engine().CreateObject("portalDisc", &gameObject());
    disc->SetActive(false);
    Image* img = disc->AddComponent<Image>();
    img->sprite = SpriteCache::Load(art::kExit);
    img->maskable = false;
    GameObject* swirl = engine().CreateObject("swirl", disc);
    Image* s = swirl->AddComponent<Image>();
    s->sprite = SpriteCache::Load(art::kExitSwirl);
    s->maskable = false;
    disc_ = Ref<GameObject>(disc);
}

Sprite WormBody::Straight(const Sprite& piece) {
    // The straight piece of the shade a segment's picture shows (a corner names it; a skin
    // without one lays the segment's own picture along the path).
    if (!piece || piece->path.empty()) return piece;
    for (auto& [id, s] : straight_)
        if (id == piece->id) return s;
    const std::string& path = piece->path;
    std::string dir = path.substr(0, path.find_last_of('/') + 1);
    std::string shade = path.find("light") != std::string::npos ? "light" : "dark";
    Sprite s = piece;
    try {
        s = SpriteCache::Load(dir + "body_straight_" + shade + ".svg");
    } catch (const std::exception&) {
    }
    straight_.emplace_back(piece->id, s);
    return s;
}

void WormBody::Refresh() {
    WormManager* worm = WormManager::instance;
    MapManager* map = MapManager::instance;
    const size_t n = worm ? worm->listPartWorm.size() : 0;
    if (!worm || !map || n < 2 || worm->listPosPartWorm.size() != n || map->board.worm.size() != n) {
        batches.clear();
        faceShown_ = false;
        pose_.reset();
        made_ = {};
        PlaceDisc(false);
        return;
    }
    const rules::Board& board = map->board;
    const board::CellGrid grid{map->PositionOf({0, 0}), worm->sizePart};
    pose_.emplace(
        board::PoseOf(board.worm, board.exit, worm->phases, engine().clock.time, grid, worm->speedMove));
    PlaceDisc(pose_->Swallowed().has_value());

    Made now;
    now.worm = worm;
    now.revision = worm->phases.Revision();
    now.build = map->BuildCount();
    now.cells = board.worm;
    now.progress = pose_->Progress();
    now.cell = grid.cell;
    now.origin = grid.origin;
    for (auto& p : worm->listPartWorm) {
        const Image* img = p ? p->gameObject().GetComponent<Image>() : nullptr;
        now.pictures.push_back(img && img->sprite ? img->sprite->id : 0);
    }
    if (PartManager* head = worm->listPartWorm[0].get())
        now.flipped = std::cos(head->gameObject().LocalEuler().z * 3.14159265f / 180.0f) < -1e-3f;
    if (now == made_) return;  // the same body as last frame: the mesh stands
    made_ = std::move(now);
    batches.clear();
    faceShown_ = false;
    if (pose_->Places().size() != n) {
        pose_.reset();
        made_ = {};
        return;
    }
    ++builds_;
    Build(*pose_);
}

void WormBody::PlaceDisc(bool crawling) {
    GameObject* disc = disc_.get();
    if (!disc) return;
    if (crawling) {
        MapManager* map = MapManager::instance;
        GameObject* exit = map ? map->finishGame.get() : nullptr;
        if (exit) disc->SetLocalPosition(exit->LocalPosition());
        const float cell = WormManager::instance ? WormManager::instance->sizePart : disc->size->x;
        disc->size = {cell, cell};
        if (GameObject* swirl = disc->Child(0)) {
            swirl->size = {cell * 0.8f, cell * 0.8f};
            // The disc stands still; its swirl turns with the exit's own.
            if (exit && exit->Child(0)) swirl->SetLocalEuler(exit->Child(0)->LocalEuler());
        }
    }
    if (disc->ActiveSelf() != crawling) disc->SetActive(crawling);
}

void WormBody::Build(const board::WormPose& pose) {
    WormManager* worm = WormManager::instance;
    const float cell = pose.Cell(), unit = cell / 128.0f;
    const auto& at = pose.Places();
    const size_t n = at.size();
    const float hidden = pose.Swallowed().value_or(-1e9f);

    auto picture = [&](size_t i) -> Sprite {
        PartManager* p = worm->listPartWorm[i].get();
        const Image* img = p ? p->gameObject().GetComponent<Image>() : nullptr;
        return img ? img->sprite.Value() : nullptr;
    };
    // The places where one segment's piece meets the next: halfway between their places.
    auto joint = [&](size_t i) { return (at[i] + at[i + 1]) * 0.5f; };

    // One strip between places u0 and u1, half its width in picture units, the picture's x
    // running from 1 at u0 to 0 at u1 and its top on the left of the way to the head (on the
    // right when flipped). Cut across every kSampleStep; each piece reaches a little into the
    // next, since the software rasteriser leaves a hairline between triangles that share an edge.
    const float overlap = unit * 4;
    // Part of a strip may run straight instead of along the path: from place `from` on (or all
    // of it, `whole`), along `dir` from the path's point at `from`.
    struct RunOn {
        float from = 1e9f;
        Vec2 dir{};
        bool whole = false;
    };
    // One strip: cut across on the kSampleStep grid where the path bends, once where it runs
    // straight; drawn only up to cutAt.
    auto strip = [&](Mesh::Batch& b, float u0, float u1, float halfWidth, Color color, bool flipped = false,
                     RunOn straight = {}, float cutAt = 1e9f,
                     const std::function<float(float)>& taper = nullptr, float innerHalf = -1,
                     int perHalfArc = 4) {
        const float start = u0, length = u1 - u0;  // the picture spans these, cut where it is hidden
        const Vec2 anchor = pose.Point(straight.from);
        u0 = std::max(u0, hidden);
        u1 = std::min(u1, cutAt);
        if (u1 <= u0 || length <= 0) return;
        float v0 = 0.5f - halfWidth / 128.0f, v1 = 0.5f + halfWidth / 128.0f;
        if (flipped) std::swap(v0, v1);
        cuts_.clear();
        places_.clear();
        for (float u = u0;; u = NextCut(u, u1)) {
            places_.push_back(u);
            if (u >= u1) break;
        }
        // Tight bends fall between the grid's cuts: they get cuts of their own.
        if (!straight.whole) {
            std::vector<float> bends = pose.BendPlaces(u0, std::min(u1, straight.from), perHalfArc);
            places_.insert(places_.end(), bends.begin(), bends.end());
            std::sort(places_.begin(), places_.end());
        }
        float last = -1e9f;
        for (float u : places_) {
            if (u - last < 1e-3f && u < u1) continue;  // a sliver
            last = u;
            bool rigid = straight.whole || u > straight.from;
            Vec2 p = rigid ? anchor - straight.dir * ((u - straight.from) * cell) : pose.Point(u);
            float x = 1 - (u - start) / length;
            Vec2 fwd = rigid ? straight.dir : pose.Forward(u);
            float across = unit * (taper ? taper(x) : 1.0f);
            Vec2 side = Left(fwd) * (halfWidth * across),
                 inner = Left(fwd) * (std::max(0.0f, innerHalf) * across);
            cuts_.push_back({p + side, p - side, p + inner, p - inner, fwd, x});
        }
        // Where the path runs straight on, one piece spans the run.
        auto same = [](Vec2 a, Vec2 b) { return (a - b).SqrMagnitude() < 1e-8f; };
        size_t kept = 0;
        for (size_t j = 1; j < cuts_.size(); ++j) {
            bool last = j + 1 == cuts_.size();
            if (!last && same(cuts_[j].ahead, cuts_[kept].ahead) && same(cuts_[j + 1].ahead, cuts_[j].ahead))
                continue;
            const CutPoint& prev = cuts_[kept];
            const CutPoint& cut = cuts_[j];
            int k = static_cast<int>(b.vertices.size());
            // Toward the tail each piece runs on past its cut by the overlap (not past a tapered
            // tip, where it would be a sliver).
            Vec2 on = taper && taper(cut.x) < 0.5f ? Vec2{} : cut.ahead * -overlap;
            if (innerHalf < 0) {
                b.vertices.push_back({prev.left, color, {prev.x, v0}});
                b.vertices.push_back({prev.right, color, {prev.x, v1}});
                b.vertices.push_back({cut.left + on, color, {cut.x, v0}});
                b.vertices.push_back({cut.right + on, color, {cut.x, v1}});
                b.indices.insert(b.indices.end(), {k, k + 1, k + 2, k + 1, k + 3, k + 2});
            } else {
                // Only the two side bands (untextured): the fill covers the middle.
                for (auto [a, c, d, e] :
                     {std::tuple{prev.left, prev.innerLeft, cut.left, cut.innerLeft},
                      std::tuple{prev.innerRight, prev.right, cut.innerRight, cut.right}}) {
                    int m = static_cast<int>(b.vertices.size());
                    b.vertices.push_back({a, color, {}});
                    b.vertices.push_back({c, color, {}});
                    b.vertices.push_back({d + on, color, {}});
                    b.vertices.push_back({e + on, color, {}});
                    b.indices.insert(b.indices.end(), {m, m + 1, m + 2, m + 1, m + 3, m + 2});
                }
            }
            kept = j;
        }
    };

    // The head's neck (the picture's back fifth, as wide as the body) is drawn only as far as the
    // path behind it runs straight; the body's strip takes the path on from there. Its dome is
    // drawn whole, and where it stands past a bend just made, the outline runs on under it a
    // little past its cut, so the cut is outlined too.
    const Vec2 ahead = pose.Forward(at[0]);
    float straightTo = at[0];
    while (straightTo < at[0] + 0.5f) {
        Vec2 f = pose.Forward(std::min(at[0] + 0.5f, straightTo + 1.0f / 64));
        if ((f - ahead).SqrMagnitude() > 1e-4f) break;
        straightTo = std::min(at[0] + 0.5f, straightTo + 1.0f / 64);
    }
    const float headCut = std::max(straightTo, at[0] + kDomeBack);

    // The outline beneath the whole body, from the head's middle to where the tail begins.
    Mesh::Batch outline;
    // Only its sides are drawn (a little under the fill's edge): the fill covers the middle, and the
    // software rasteriser's cost goes by the pixels it fills.
    strip(outline, at[0], joint(n - 2), kOutlineHalf, kOutline, false, {}, 1e9f, nullptr, kFillHalf - 3);
    // Under the tail whole (not only its sides: side bands that thin to a point at the tip break
    // into specks round a bend), wider than the tail all round.
    strip(outline, joint(n - 2), at[n - 1] + 0.5f, kOutlineHalf, kOutline, false, {}, 1e9f,
          TailCap::Of(picture(n - 1)), -1, kTailArcCuts);
    if (headCut > straightTo && hidden <= at[0])
        strip(outline, at[0], headCut + kOutlineWidth / 128.0f, kOutlineHalf, kOutline, false,
              {at[0], ahead, true});
    // Beneath the head's dome, an oval a little wider than the dome's own drawn outline: where
    // the rasteriser samples the picture unfiltered its outline may lose a pixel row, and an open
    // mouth turned down reaches the picture's front edge, past the dome's outline.
    if (hidden <= at[0]) {
        constexpr float kDomeMiddle = (66.0f - 64.0f) / 128.0f, kAcross = 57 + 3, kAhead = 66 + 4;
        const Vec2 centre = pose.Point(at[0]) + ahead * (kDomeMiddle * cell), side = Left(ahead);
        constexpr int kRim = 24;
        int k = static_cast<int>(outline.vertices.size());
        outline.vertices.push_back({centre, kOutline, {}});
        for (int j = 0; j < kRim; ++j) {
            float a = 6.2831853f * static_cast<float>(j) / kRim, c = std::cos(a);
            // Round behind the middle, reaching on ahead of it.
            float along = c * (c > 0 ? kAhead : kAcross) * unit, across = std::sin(a) * kAcross * unit;
            outline.vertices.push_back({centre + ahead * along + side * across, kOutline, {}});
            outline.indices.insert(outline.indices.end(), {k, k + 1 + j, k + 1 + (j + 1) % kRim});
        }
    }
    batches.push_back(std::move(outline));

    // Each body segment's straight piece in its shade; batched by picture.
    const Color white{1, 1, 1, 1};
    auto batchOf = [&](const Sprite& s) -> Mesh::Batch& {
        for (auto& b : batches)
            if (b.sprite == s && s) return b;
        // The fill takes the piece inside its outline, where it is opaque.
        batches.push_back({s, {cell, cell}, {}, {}, true});
        return batches.back();
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        Sprite s = Straight(picture(i == 0 ? 1 : i));
        if (!s) continue;
        // The head's piece runs from its middle (under the head picture) to the next joint.
        strip(batchOf(s), i == 0 ? at[0] : joint(i - 1), joint(i), kFillHalf, white);
    }
    // The tail picture bent along the last segment: its rounded tip is the body's cap.
    if (Sprite tail = picture(n - 1)) {
        Mesh::Batch b{tail, {cell, cell}, {}, {}, false};
        strip(b, joint(n - 2), at[n - 1] + 0.5f, 64, white, false, {}, 1e9f, nullptr, -1, kTailArcCuts);
        batches.push_back(std::move(b));
    }

    // The head picture at the front, laid along the path as the pieces are, so its neck follows
    // a bend it has just made; facing left it is flipped top to bottom (its eyes stay on top).
    // Crawling in, it is drawn into the exit's centre and shrinks there.
    if (Sprite head = picture(0)) {
        const bool flipped = made_.flipped;
        float depth = hidden - at[0];
        Mesh::Batch b{head, {cell, cell}, {}, {}, false};
        if (depth <= 0) {
            strip(b, at[0] - 0.5f, at[0] + 0.5f, 64, white, flipped, {at[0], ahead, true}, headCut);
            faceShown_ = true;
        } else if (depth < 1) {
            // Shrinking into the exit's centre, facing the way it went in.
            float half = cell * 0.5f * (1 - depth);
            Vec2 centre = pose.Point(hidden), ax = pose.Forward(hidden),
                 ay = Left(ax) * (flipped ? -1.0f : 1.0f);
            auto corner = [&](float sx, float sy, Vec2 uv) {
                b.vertices.push_back({centre + ax * (sx * half) + ay * (sy * half), white, uv});
            };
            corner(-1, 1, {0, 0});
            corner(1, 1, {1, 0});
            corner(1, -1, {1, 1});
            corner(-1, -1, {0, 1});
            b.indices = {0, 1, 2, 0, 2, 3};
        }
        if (!b.vertices.empty()) batches.push_back(std::move(b));
    }
}

// Landing squash and dust, and gears over the worm.
#include "app/game/board_effects.h"

#include <algorithm>
#include <cmath>

#include "app/game/layout/art.h"
#include "app/game/layout/kit.h"
#include "board/part_manager.h"
#include "board/stone.h"
#include "board/worm_manager.h"
#include "levels/map_manager.h"

using namespace platform;

namespace {

// A drop shorter than this (in cells) is a step, not a fall.
constexpr float kMinDrop = 0.5f;

float Ease(float t) {  // 1 at the landing, springing back to 0
    float k = 1 - std::clamp(t, 0.0f, 1.0f);
    return k * k * std::cos(t * 7.0f);
}

}  // namespace

void BoardEffects::Update() {
    MapManager* map = MapManager::instance;
    WormManager* worm = WormManager::instance;
    if (!map || !worm) return;
    if (map->BuildCount() != seenBuild_) {  // a new board: nothing is falling yet
        seenBuild_ = map->BuildCount();
        worm_ = {};
        wormYs_.clear();
        stones_.clear();
    }
    float cell = map->sizeBrick;

    // The worm falls when every segment went down this frame (a fall, or a move down a straight
    // column, which lands as well); a move down that only the head makes is a step.
    std::vector<GameObject*> parts;
    for (auto& p : worm->listPartWorm)
        if (PartManager* pm = p.get()) parts.push_back(&pm->gameObject());
    if (!parts.empty()) {
        bool allDown = wormYs_.size() == parts.size();
        float step = 0;
        for (size_t i = 0; allDown && i < parts.size(); ++i) {
            float d = wormYs_[i] - parts[i]->LocalPosition().y;
            allDown = d > 1e-4f;
            step = d;
        }
        if (allDown) {
            worm_.dropped += step;
        } else {
            // The registry's cells: a segment may still finish the sideways part of its glide.
            if (worm_.dropped >= kMinDrop * cell) Landed(parts, worm->listPosPartWorm, 20.0f / 128.0f, false);
            worm_.dropped = 0;
        }
        wormYs_.clear();
        for (GameObject* o : parts) wormYs_.push_back(o->LocalPosition().y);
    }

    // Stones: each on its own.
    for (auto& ref : map->listStone) {
        Stone* stone = ref.get();
        if (!stone) continue;
        GameObject* o = &stone->gameObject();
        auto it =
            std::find_if(stones_.begin(), stones_.end(), [o](const Fall& f) { return f.object.get() == o; });
        if (it == stones_.end()) {
            stones_.push_back({o, o->LocalPosition().y, 0});
            continue;
        }
        float y = o->LocalPosition().y;
        if (it->lastY - y > 1e-4f) {
            it->dropped += it->lastY - y;
        } else {
            if (it->dropped >= kMinDrop * cell) Landed({o}, {o->LocalPosition().xy()}, 5.0f / 128.0f, true);
            it->dropped = 0;
        }
        it->lastY = y;
    }
    std::erase_if(stones_, [](const Fall& f) { return !f.object.get(); });

    Animate(engine().clock.deltaTime);
    BringGearsForward();
}

void BoardEffects::Landed(const std::vector<GameObject*>& objects, const std::vector<Vec2>& cells,
                          float bottomLift, bool squash) {
    MapManager* map = MapManager::instance;
    GameObject* root = map->GamePlay.get();
    if (!root) return;
    float cell = map->sizeBrick;
    // Near enough: a glided position and a built one may differ in the last bits.
    auto solid = [&](Vec2 c) {
        auto has = [&](const std::vector<Vec2>& v) {
            return std::any_of(v.begin(), v.end(),
                               [&](Vec2 p) { return (p - c).Magnitude() < cell * 0.01f; });
        };
        return has(map->listVectorMap) || has(map->listPosStone);
    };
    // Flattened only when lying in one row: a piece flattened about its own resting line would
    // open a gap to a neighbour above or below it.
    bool oneRow = std::all_of(cells.begin(), cells.end(), [&](Vec2 c) { return c.y == cells.front().y; });
    float left = 0, right = 0, y = 0;
    bool any = false;
    for (size_t i = 0; i < objects.size() && i < cells.size(); ++i) {
        GameObject* o = objects[i];
        if (squash && oneRow) {
            std::erase_if(squashes_, [o](const Squash& q) { return q.object.get() == o; });
            squashes_.push_back({o, o->pivot, 0});
        }
        Vec2 at = cells[i];
        if (!solid(at - Vec2{0, cell})) continue;  // only where it meets what it landed on
        if (!any || at.y < y)
            left = right = at.x, y = at.y;
        else if (at.y == y)
            left = std::min(left, at.x), right = std::max(right, at.x);
        any = true;
    }
    if (!any) return;
    // A puff out of each end of the lowest stretch that met the ground.
    for (float dir : {-1.0f, 1.0f}) {
        GameObject* puff = engine().CreateObject("dust", root);
        puff->size = {cell * 0.45f, cell * 0.45f};
        float x = (dir < 0 ? left : right) + dir * cell * 0.4f;
        puff->SetLocalPosition(Vec3{x, y - cell * 0.5f + bottomLift * cell + cell * 0.12f, 0});
        puff->SetLocalScale(0.5f);
        layout::AddImage(puff, art::kDustPuff);
        puffs_.push_back({puff, dir, 0});
    }
}

void BoardEffects::Animate(float dt) {
    MapManager* map = MapManager::instance;
    float cell = map ? map->sizeBrick : 100;
    for (Squash& s : squashes_) {
        GameObject* o = s.object.get();
        if (!o) continue;
        s.age += dt;
        float k = s.age >= squashSeconds ? 0 : Ease(s.age / squashSeconds);
        // Flattened across the row only, so neighbours keep meeting at their joints.
        float flat = 1 - 0.14f * k;
        bool across =
            std::fabs(std::fmod(o->LocalEuler().z + 360.0f, 180.0f) - 90.0f) < 1.0f;  // turned a quarter
        o->SetLocalScale(across ? Vec3{flat, 1, 1} : Vec3{1, flat, 1});
        // It flattens onto the bottom of its picture, not about its centre: the pivot follows the
        // scale, so the bottom stays where it was. A piece turned half round (and not drawn
        // upright again) has its picture's top at the bottom.
        if (!across) {
            Image* img = o->GetComponent<Image>();
            bool upsideDown = o->LocalEuler().z == 180 && !(img && img->keepUpright);
            o->pivot = {s.pivot.x, upsideDown ? 1 - (1 - s.pivot.y) / flat : s.pivot.y / flat};
        }
    }
    std::erase_if(squashes_, [this](Squash& s) {
        GameObject* o = s.object.get();
        if (o && s.age < squashSeconds) return false;
        if (o) {
            o->SetLocalScale(1.0f);
            o->pivot = s.pivot;
        }
        return true;
    });
    for (Puff& p : puffs_) {
        GameObject* o = p.object.get();
        if (!o) continue;
        p.age += dt;
        float t = std::clamp(p.age / puffSeconds, 0.0f, 1.0f);
        Vec3 at = o->LocalPosition();
        o->SetLocalPosition(Vec3{at.x + p.dir * cell * 0.9f * dt * (1 - t), at.y + cell * 0.15f * dt, 0});
        o->SetLocalScale(0.5f + 0.7f * t);
        if (Image* img = o->GetComponent<Image>()) img->color = img->color->WithAlpha(1 - t * t);
        o->SetAsLastSibling();
    }
    std::erase_if(puffs_, [this](Puff& p) {
        GameObject* o = p.object.get();
        if (o && p.age < puffSeconds) return false;
        if (o) engine().Destroy(o);
        return true;
    });
}

void BoardEffects::BringGearsForward() {
    MapManager* map = MapManager::instance;
    WormManager* worm = WormManager::instance;
    GameObject* root = map->GamePlay.get();
    if (!root || map->listPosGear.empty()) return;
    for (auto& ch : root->Children()) {
        if (ch->IsDestroyed() || ch->name != "Gear") continue;
        Vec2 at = ch->LocalPosition().xy();
        bool caught = std::any_of(worm->listPosPartWorm.begin(), worm->listPosPartWorm.end(),
                                  [&](Vec2 p) { return (p - at).Magnitude() < map->sizeBrick * 0.01f; });
        if (caught && root->Children().back().get() != ch.get()) ch->SetAsLastSibling();
    }
}

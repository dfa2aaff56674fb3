// Stone pushes and falls.
#include "board/stone.h"

#include <algorithm>

#include "board/worm_manager.h"
#include "levels/map_manager.h"
#include "platform/core/engine.h"
#include "platform/tween/tween.h"

using namespace platform;

namespace {
bool Contains(const std::vector<Vec2>& list, Vec2 cell) {
    return std::find(list.begin(), list.end(), cell) != list.end();
}
}  // namespace

void Stone::OnEnable() {
    if (MapManager::instance) MapManager::instance->checkStoneMoveDown.Add(this, [this] { EventFall(); });
}

void Stone::OnDisable() {
    if (MapManager::instance) MapManager::instance->checkStoneMoveDown.Remove(this);
}

int Stone::IndexInRegistry() const {
    const auto& list = MapManager::instance->listStone;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

bool Stone::CanMove(Vec2 _dir) const {
    const MapManager& map = *MapManager::instance;
    Vec2 t = gameObject().LocalPosition().xy() + _dir;
    return !Contains(map.listPosStone, t) && !Contains(map.listVectorMap, t) && !Contains(map.posApple, t) &&
           !Contains(WormManager::instance->listPosPartWorm, t) && !Contains(map.listPosGear, t);
}

bool Stone::IsGliding() const { return engine().Tweens().CountFor(&gameObject()) > 0; }

void Stone::EventMove(Vec2 _target) {
    MapManager& map = *MapManager::instance;
    float d = Distance(gameObject().LocalPosition(), Vec3(_target, 0));
    if (isFallOut) {
        int k = IndexInRegistry();
        if (k >= 0) {
            Vec2 cell = map.listPosStone[static_cast<size_t>(k)];
            auto it = std::find(map.listPosStone.begin(), map.listPosStone.end(), cell);
            if (it != map.listPosStone.end()) map.listPosStone.erase(it);
            map.listStone.erase(map.listStone.begin() + k);
        }
        map.checkStoneMoveDown.Remove(this);
    }
    GameObject* self = &gameObject();
    MoveLocal(self, Vec3(_target, 0), d / WormManager::instance->speedMove)
        .SetEase(Ease::Linear)
        .OnComplete([this, self] {
            if (isFallOut) self->engine().Destroy(self);
        });
}

void Stone::EventFall() {
    MapManager& map = *MapManager::instance;
    const WormManager& worm = *WormManager::instance;
    float s = worm.sizePart;
    listDistanceDown.clear();
    int k0 = IndexInRegistry();
    if (k0 < 0) return;
    posThis = map.listPosStone[static_cast<size_t>(k0)];
    for (int k = 1; k <= 12; ++k) {
        Vec2 c{posThis.x, posThis.y - static_cast<float>(k) * s};
        if (Contains(map.listVectorMap, c) || Contains(map.posApple, c) || Contains(map.listPosStone, c) ||
            Contains(worm.listPosPartWorm, c) || Contains(map.listPosGear, c)) {
            listDistanceDown.push_back(k - 1);
            break;
        }
    }
    if (listDistanceDown.empty()) {
        targetMoveDown = {posThis.x, posThis.y - 12 * s};
        isFallOut = true;
    } else {
        int m = listDistanceDown[0];
        if (m == 0) return;
        targetMoveDown = {posThis.x, posThis.y - static_cast<float>(m) * s};
    }
    map.listPosStone[static_cast<size_t>(k0)] = targetMoveDown;
    EventMove(targetMoveDown);
}

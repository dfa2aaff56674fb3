// Stone pushes and falls.
#include "board/stone.h"

#include <algorithm>

#include "board/worm_manager.h"
#include "levels/map_manager.h"
#include "platform/core/engine.h"
#include "platform/tween/tween.h"
#include "screens/audio_manager.h"

using namespace platform;

Stone::Stone() {
    // EventFall schedules the landing sound by this string, so the two spellings must stay the
    // same.
    RegisterMethod("DelayPlaySoundStone", [this] { DelayPlaySoundStone(); });
}

void Stone::DelayPlaySoundStone() {
    if (AudioManager* audio = AudioManager::instance) audio->PlaySound(audio->audioClipStoneDrop);
}

// The subscription is keyed by this stone, which lets OnDisable and a fall off the board drop it
// without a stored handle.
void Stone::OnEnable() {
    if (MapManager::instance) MapManager::instance->checkStoneMoveDown.Add(this, [this] { EventFall(); });
}

void Stone::OnDisable() {
    if (MapManager::instance) MapManager::instance->checkStoneMoveDown.Remove(this);
}

// A linear scan, done afresh at each use because erasing a stone shifts the indices after it; -1
// once the stone has left listStone.
int Stone::IndexInRegistry() const {
    const auto& list = MapManager::instance->listStone;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

bool Stone::CanMove(rules::Step _dir) const {
    const MapManager& map = *MapManager::instance;
    int k = IndexInRegistry();
    if (k < 0 || k >= static_cast<int>(map.board.stones.size())) return false;
    return !(map.board.ThingsAt(map.board.stones[static_cast<size_t>(k)].cell + _dir) & rules::kBlocksPush);
}

bool Stone::IsGliding() const {
    return engine().Tweens().CountFor(&gameObject()) > 0;
}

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
    // The time is distance over speed, so with linear easing a stone moves at speedMove however
    // far it goes: 3 units at speed 6 take 0.5.
    MoveLocal(self, Vec3(_target, 0), d / WormManager::instance->speedMove)
        .SetEase(Ease::Linear)
        .OnComplete([this, self] {
            if (isFallOut) self->engine().Destroy(self);
        });
}

void Stone::EventFall() {
    // The engine has decided the pass (MapManager::stonesPass); this plays this stone's part of it.
    MapManager& map = *MapManager::instance;
    listDistanceDown.clear();
    int k0 = IndexInRegistry();
    if (k0 < 0) return;
    // Kept before the slot is overwritten below, since the sound's delay is measured from the old
    // position.
    posThis = map.listPosStone[static_cast<size_t>(k0)];
    const rules::StoneFall* fall = map.FallOf(id);
    if (!fall) {  // it rests where it is
        listDistanceDown.push_back(0);
        return;
    }
    if (fall->fellOut) {
        isFallOut = true;
    } else {
        // A drop from y 5 to y 2 records 3; a stone that falls out records nothing, leaving the
        // list empty.
        listDistanceDown.push_back(fall->from.y - fall->to.y);
    }
    targetMoveDown = map.PositionOf(fall->to);
    // Must come before EventMove, which erases this slot when the stone falls out; written
    // afterwards, k0 would name another stone's entry or lie past the end.
    map.listPosStone[static_cast<size_t>(k0)] = targetMoveDown;
    EventMove(targetMoveDown);
    if (!isFallOut)
        Invoke("DelayPlaySoundStone", Distance(posThis, targetMoveDown) / WormManager::instance->speedMove);
}

// Segment glides and skins.
#include "board/part_manager.h"

#include "board/worm_manager.h"
#include "levels/info_player.h"
#include "levels/map_manager.h"
#include "platform/core/engine.h"
#include "platform/log/log.h"
#include "platform/tween/tween.h"

using namespace platform;

// Gives one segment its movement and look. WormManager calls EventMove with a cell, which closes
// the segment's latch, works out the travel time and hands the glide to the EventMove2 routine,
// which advances it frame by frame. Turns run as short tweens apart from the glide, and the skin
// is put on again at every enable.
void PartManager::OnEnable() {
    MapManager* map = MapManager::instance;
    Animator* animator = aniPart.get();
    if (!map || !animator || map->datashop.dataShops.empty()) return;
    const auto& skins = map->datashop.dataShops;
    int skin = InfoPlayer::SkinPlayer;
    if (skin < 0 || skin >= static_cast<int>(skins.size())) {
        // A damaged store can name a skin the catalogue does not have: wear the default one.
        Log::Write("worn skin " + std::to_string(skin) + " is not in the catalogue; wearing skin 0");
        skin = 0;
    }
    animator->SetController(skins[static_cast<size_t>(skin)].aniProduct);
}

void PartManager::EventMove(bool _moveDown, Vec2 _target) {
    WormManager* worm = WormManager::instance;
    Vec3 here = gameObject().LocalPosition();
    // Written to the worm, not kept here: WormManager delays its gravity step and drop sound by
    // it, so the last segment sent off decides the value.
    worm->timeMove = Distance(here, Vec3(_target, 0)) / worm->speedMove;
    canControl = false;
    // A glide still running would keep pulling the segment towards its old target.
    StopAllRoutines();
    StartRoutine(EventMove2(_moveDown, _target));
}

Routine PartManager::EventMove2(bool _moveDown, Vec2 _target) {
    Vec3 target(_target, 0);
    for (;;) {
        WormManager* worm = WormManager::instance;
        Vec3 pos = gameObject().LocalPosition();
        float step = (worm ? worm->speedMove : 0) * engine().clock.deltaTime;
        Vec3 delta = target - pos;
        float dist = delta.Magnitude();
        // With 0.3 left and a step of 0.5 the segment lands exactly on the target instead of
        // passing it.
        pos = dist <= step || dist == 0 ? target : pos + delta * (step / dist);
        gameObject().SetLocalPosition(pos);
        if (Distance(pos, target) < 0.001f) {
            gameObject().SetLocalPosition(target);
            MapManager* map = MapManager::instance;
            if (_moveDown || !map || !map->isGamePlay) canControl = true;
            co_return;
        }
        co_await NextFrame();
    }
}

void PartManager::EventRotate(Vec3 _targetEuler) {
    RotateLocal(&gameObject(), _targetEuler, 0.07f).SetEase(Ease::Linear);
}

void PartManager::EventRotate2(Vec3 _targetEuler) {
    RotateLocal(&gameObject(), _targetEuler, 0.05f).SetEase(Ease::Linear);
}

// Fitting the board to its area, ground pictures and swipes.
#include "app/game/board_view.h"

#include <algorithm>
#include <cmath>

#include "board/worm_manager.h"
#include "levels/info_player.h"
#include "levels/map_manager.h"

using namespace platform;

void BoardView::Update() {
    MapManager* map = MapManager::instance;
    if (Text* moves = movesLabel.get(); moves && map) {
        int n = map->MovesMade();
        moves->text = n == 1 ? "1 move" : std::to_string(n) + " moves";
    }
    if (!map || map->BuildCount() == seenBuild_) return;
    seenBuild_ = map->BuildCount();
    Fit();
}

void BoardView::Fit() {
    MapManager* map = MapManager::instance;
    const DataMap* level = map ? map->CurrentMap() : nullptr;
    GameObject* f = frame.get();
    if (!level || !f) return;
    float s = map->sizeBrick;
    float w = static_cast<float>(std::max(1, level->width)) * s;
    float h = static_cast<float>(std::max(1, level->height)) * s;
    float scale = std::min({areaSize.x / w, areaSize.y / h, maxCell / s});
    f->SetLocalScale(Vec3{scale, scale, 1});
    // Cells span s*(1 - w/2) .. s*(w/2): their middle lies half a cell right of and above the root.
    f->SetLocalPosition(Vec3{areaCentre.x - scale * s * 0.5f, areaCentre.y - scale * s * 0.5f, 0});

    // Ground blocks under another block show soil, the others grass.
    if (map->sprGroundKep)
        if (GameObject* root = map->GamePlay.get())
            for (auto& ch : root->Children()) {
                if (ch->IsDestroyed() || ch->name != "Wall") continue;
                Vec2 above = ch->LocalPosition().xy() + Vec2{0, s};
                bool covered = std::find(map->listVectorMap.begin(), map->listVectorMap.end(), above) != map->listVectorMap.end();
                if (auto* img = ch->GetComponent<Image>()) img->sprite = covered ? map->sprGroundKep : map->sprGround;
            }
    if (auto* label = levelLabel.get()) label->text = map->LevelTitle(map->BuiltIndex(), true);
}

void BoardSwipe::OnEndDrag(const PointerData& d) {
    WormManager* worm = WormManager::instance;
    // A drag that began on the board may end after an ad or a result screen came over it.
    if (!worm || !worm->IsBoardInFront()) return;
    Vec2 delta = d.position - d.pressPosition;
    if (delta.Magnitude() < minDistance) return;
    if (std::fabs(delta.x) > std::fabs(delta.y)) worm->RequestMove(delta.x > 0 ? rules::Move::Right : rules::Move::Left);
    else worm->RequestMove(delta.y > 0 ? rules::Move::Up : rules::Move::Down);
}

// Fitting the board to its area, ground pictures and swipes.
#include "app/game/board_view.h"

#include <algorithm>
#include <cmath>

#include "app/game/layout/art.h"
#include "app/game/layout/kit.h"
#include "board/worm_manager.h"
#include "levels/info_player.h"
#include "levels/map_manager.h"

using namespace platform;

void BoardView::Update() {
    MapManager* map = MapManager::instance;
    if (Text* moves = movesLabel.get(); moves && map) {
        // Against the shortest solution when the level has one ("7 / 14"), else a plain count.
        int n = map->MovesMade(),
            shortest = shortestShown > 0 ? shortestShown : map->ShortestMoves(map->BuiltIndex());
        moves->text = shortest > 0 ? std::to_string(n) + " / " + std::to_string(shortest)
                      : n == 1     ? "1 move"
                                   : std::to_string(n) + " moves";
    }
    if (!map || map->BuildCount() == seenBuild_) return;
    seenBuild_ = map->BuildCount();
    Fit();
}

namespace {

// One edge picture over a ground block, made the first time the block needs it.
void ShowEdge(GameObject& block, const std::string& name, const char* sprite, bool mirrored, bool shown) {
    GameObject* edge = nullptr;
    for (auto& ch : block.Children())
        if (ch->name == name) edge = ch.get();
    if (!edge) {
        if (!shown) return;
        edge = block.engine().CreateObject(name, &block);
        edge->size = block.size;
        edge->pivot = block.pivot;  // the block's resting lift
        if (mirrored) edge->SetLocalEuler({0, 180, 0});
        layout::AddImage(edge, sprite);
    }
    edge->SetActive(shown);
}

}  // namespace

void BoardView::Fit() {
    MapManager* map = MapManager::instance;
    const DataMap* level = map ? map->CurrentMap() : nullptr;
    GameObject* f = frame.get();
    if (!level || !f) return;
    float s = map->sizeBrick;
    float w = static_cast<float>(std::max(1, level->width)) * s;
    float h = static_cast<float>(std::max(1, level->height)) * s;
    // A cell of margin all round, so that a worm walking past the board's edge stays in sight
    // until it falls away.
    float scale = std::min({areaSize.x / (w + 2 * s), areaSize.y / (h + 2 * s), maxCell / s});
    f->SetLocalScale(Vec3{scale, scale, 1});
    // Cells span s*(1 - w/2) .. s*(w/2): their middle lies half a cell right of and above the root.
    f->SetLocalPosition(Vec3{areaCentre.x - scale * s * 0.5f, areaCentre.y - scale * s * 0.5f, 0});

    // Ground blocks under another block show soil, the others grass; every side with no block
    // beside or under it gets the outline and the shaded face, so a slab reads as one outlined mass.
    if (map->sprGroundKep)
        if (GameObject* root = map->GamePlay.get()) {
            auto isWall = [&](Vec2 p) {
                return std::find(map->listVectorMap.begin(), map->listVectorMap.end(), p) !=
                       map->listVectorMap.end();
            };
            for (auto& ch : root->Children()) {
                if (ch->IsDestroyed() || ch->name != "Wall") continue;
                Vec2 at = ch->LocalPosition().xy();
                bool covered = isWall(at + Vec2{0, s});
                if (auto* img = ch->GetComponent<Image>())
                    img->sprite = covered ? map->sprGroundKep : map->sprGround;
                const char* side = covered ? art::kGroundEdgeSide : art::kGroundEdgeSideTop;
                ShowEdge(*ch, "edgeLeft", side, false, !isWall(at - Vec2{s, 0}));
                ShowEdge(*ch, "edgeRight", side, true, !isWall(at + Vec2{s, 0}));
                ShowEdge(*ch, "edgeBottom", art::kGroundEdgeBottom, false, !isWall(at - Vec2{0, s}));
            }
        }
    if (auto* label = levelLabel.get()) label->text = map->BuiltTitle();
}

void BoardSwipe::OnEndDrag(const PointerData& d) {
    WormManager* worm = WormManager::instance;
    // A drag that began on the board may end after an ad or a result screen came over it: the move
    // is then refused by RequestMove, the one guard of keys, pad and swipes.
    if (!worm) return;
    Vec2 delta = d.position - d.pressPosition;
    if (delta.Magnitude() < minDistance) return;
    if (std::fabs(delta.x) > std::fabs(delta.y))
        worm->RequestMove(delta.x > 0 ? rules::Move::Right : rules::Move::Left);
    else
        worm->RequestMove(delta.y > 0 ? rules::Move::Up : rules::Move::Down);
}

// The gameplay screen: the board area, the top bar, the direction pad, replay and hint; and the
// templates the board builder makes cells and segments from.
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "app/game/board_effects.h"
#include "app/game/board_view.h"
#include "app/game/game_scene.h"
#include "app/game/layout/controls.h"
#include "app/game/layout/screens.h"
#include "app/game/worm_body.h"
#include "board/part_manager.h"
#include "board/stone.h"
#include "board/worm_manager.h"
#include "levels/map_manager.h"
#include "platform/anim/animator.h"
#include "platform/tween/tween.h"
#include "screens/ui_manager.h"

using namespace platform;

namespace layout {

namespace {

// The undo button reads as out of use (faded) while there is no move to take back.
class DimWithoutUndo : public Component {
  public:
    void Update() override {
        MapManager* map = MapManager::instance;
        bool empty = !map || map->undo.Depth() == 0;
        if (empty == dimmed_) return;
        dimmed_ = empty;
        for (Image* img : {gameObject().GetComponent<Image>(), Icon()})
            if (img) img->color = img->color->WithAlpha(empty ? kDimmed : 1.0f);
    }
    static constexpr float kDimmed = 0.45f;

  private:
    Image* Icon() {
        for (auto& ch : gameObject().Children())
            if (Image* img = ch->GetComponent<Image>()) return img;
        return nullptr;
    }
    bool dimmed_ = false;
};

}  // namespace

GamePlayScreen BuildGamePlay(Engine& e, GameObject* canvas, const Managers& m, float cell) {
    GamePlayScreen s;
    GameObject* play = s.panel = Node(e, "panelGamePlay", canvas, {0, 0}, kFullScreen);
    GameObject* area = Node(e, game_names::kBoardArea, play, {0, 150}, {1040, 1120});
    area->AddComponent<BoardSwipe>();
    GameObject* frame = Node(e, "BoardFrame", area);
    s.boardRoot = Node(e, game_names::kBoardRoot, frame, {1600, 0});
    GameObject* hintParent = Node(e, "HintParent", frame, {1600, 0});
    s.hint = Node(e, "imgItemHint", hintParent, {0, 0}, {cell, cell});
    AddImage(s.hint, art::kHintArrow);
    s.hint->SetActive(false);

    // Top bar: home and shop on the left, the level in the middle, gems (over every screen) on the right.
    GameObject* top = Node(e, "TopBar", play, {0, 850});
    GameObject* home = MakeButton(
        e, top, {.name = "EventHome", .pos = {-440, 0}, .icon = art::kIconHome, .onClick = [ui = m.ui] {
                     ui->EventHome();
                 }});
    MakeButton(e, top,
               {.name = "OpenShop", .pos = {-275, 0}, .icon = art::kIconShop, .onClick = [map = m.map] {
                    map->OpenShop();
                }});
    Text* levelText = MakeLabel(
        e, top,
        {.name = "txtLevelGame", .pos = {0, 22}, .size = {380, 74}, .text = "Level 1", .fontSize = 52});
    // The moves of this attempt, under the level.
    Text* movesText = MakeLabel(
        e, top, {.name = "txtMoves", .pos = {0, -42}, .size = {300, 52}, .text = "0 moves", .fontSize = 38});

    // Bottom: replay, the four directions, the hint video; clear of the banner.
    GameObject* pad = Node(e, "Controls", play, {0, -610});
    struct Arrow {
        const char* name;
        Vec2 pos;
        float turn;
        void (WormManager::*move)();
    };
    const Arrow arrows[] = {{"MoveUp", {0, 135}, 90, &WormManager::MoveUp},
                            {"MoveDown", {0, -135}, 270, &WormManager::MoveDown},
                            {"MoveLeft", {-175, 0}, 180, &WormManager::MoveLeft},
                            {"MoveRight", {175, 0}, 0, &WormManager::MoveRight}};
    for (const Arrow& a : arrows)
        MakeButton(e, pad,
                   {.name = a.name,
                    .pos = a.pos,
                    .size = {160, 160},
                    .background = art::kRoundGreen,
                    .icon = art::kIconArrow,
                    .iconTurn = a.turn,
                    .onClick = [worm = m.worm, move = a.move] { (worm->*move)(); }});
    GameObject* replay = MakeButton(e, pad,
                                    {.name = "BtnReplayInGame",
                                     .pos = {-420, -60},
                                     .background = art::kRoundOrange,
                                     .icon = art::kIconReplay,
                                     .onClick = [map = m.map] { map->BtnReplayInGame(); }});
    GameObject* hint = MakeButton(e, pad,
                                  {.name = "EventHintGame",
                                   .pos = {420, -60},
                                   .background = art::kRoundOrange,
                                   .icon = art::kIconHint,
                                   .onClick = [map = m.map] { map->EventHintGame(); }});
    // A hint is bought with a video: the mark of every other video offer.
    MakeImage(e, hint, {.name = "video", .pos = {48, -48}, .size = {64, 64}, .sprite = art::kIconVideo});
    // Above replay, below the board area.
    GameObject* undo = MakeButton(
        e, pad, {.name = "EventUndo", .pos = {-420, 120}, .icon = art::kIconUndo, .onClick = [map = m.map] {
                     map->EventUndo();
                 }});
    // The arrow keys steer the worm itself (WormManager::ControlWorm).
    BindControls(play, {ControlScreen::Board}, {home, replay, hint, undo});
    s.undo = undo;
    auto* dim = undo->AddComponent<DimWithoutUndo>();
    AddSkipCover(e, play);  // over the board and its controls

    play->AddComponent<BoardEffects>();
    auto* view = play->AddComponent<BoardView>();
    view->frame = frame;
    view->levelLabel = levelText;
    view->movesLabel = movesText;
    view->areaCentre = {0, 0};
    view->areaSize = {area->size->x - 40, area->size->y - 40};
    m.map->onBoardBuilt = [view = Ref<BoardView>(view), dim = Ref<DimWithoutUndo>(dim)] {
        if (BoardView* v = view.get()) v->Update();
        if (DimWithoutUndo* d = dim.get()) d->Update();
    };
    return s;
}

// ---------------------------------------------------------------- board templates

namespace {

// Pictures of things that rest on the ground are drawn lifted by `lift` units of the 128-unit art
// cell: the worm's band ends 20 units above its cell's bottom, so lifting the ground by that and by
// the grass's own 4 units puts the worm on the grass, not hovering over it. Stones and thorns rise
// a little less, so they sit on the grass and the worm on a stone rests on it. Positions, and so
// the rules, are untouched: only the picture's pivot moves.
Template CellTemplate(const std::string& name, float cell, const char* sprite,
                      std::function<void(GameObject&)> extra = nullptr, float lift = 0) {
    return Template{name, [cell, sprite, extra, lift](GameObject& root) {
                        root.size = {cell, cell};
                        root.pivot = {0.5f, 0.5f - lift / 128.0f};
                        AddImage(&root, sprite);
                        if (extra) extra(root);
                    }};
}

// The head turned a quarter, up or down, wears its skin's face for that way (NAME_up.svg,
// NAME_down.svg beside each head picture), so it looks where it goes with its face upright.
// Pictures only: the turn is the rules' own.
class HeadFace : public Component {
  public:
    void Awake() override {
        if (auto* anim = gameObject().GetComponent<Animator>())
            anim->dressFrame = [this](Image& img) { Dress(img); };
    }
    void Update() override {
        if (Image* img = gameObject().GetComponent<Image>()) Dress(*img);
    }

  private:
    std::map<std::string, Sprite> variants_;  // by path; none where a skin has no such face

    void Dress(Image& img) {
        if (!img.sprite || img.sprite->path.empty()) return;
        float z = gameObject().LocalEuler().z;
        const char* way = std::fabs(z - 90) < 1 ? "_up" : std::fabs(z - 270) < 1 ? "_down" : "";
        std::string path = img.sprite->path;
        for (const char* s : {"_up.svg", "_down.svg"})
            if (path.ends_with(s)) path = path.substr(0, path.size() - std::strlen(s)) + ".svg";
        std::string want = *way ? path.substr(0, path.size() - 4) + way + ".svg" : path;
        if (want == img.sprite->path) return;
        if (!*way) {
            img.sprite = Variant(path);
            return;
        }
        if (Sprite v = Variant(want)) img.sprite = v;
    }
    Sprite Variant(const std::string& path) {
        auto it = variants_.find(path);
        if (it != variants_.end()) return it->second;
        Sprite s;
        try {
            s = SpriteCache::Load(path);
        } catch (const std::exception&) {
            // a skin without turned faces keeps its side face
        }
        return variants_[path] = s;
    }
};

// The worm is drawn as one body along its path (WormBody), not by its segments' pictures: the
// segments keep their pictures, chosen by their animators, for the body to wear. The head makes
// the body as soon as it is on the board, so that a board rebuilt late in a frame (an undo by key,
// after the start steps) draws its worm in that very frame, and at its first frame puts it as the
// board's last thing (over the ground, the stones, the apples and the exit; under dust and a gear
// that caught it); it takes the body away with it.
class WormBodyOwner : public Component {
  public:
    void OnEnable() override { Make(); }
    void Start() override {
        Make();
        if (GameObject* body = body_.get()) body->SetAsLastSibling();
    }
    void OnDestroy() override {
        if (GameObject* body = body_.get()) engine().Destroy(body);
    }

  private:
    void Make() {
        GameObject* board = gameObject().Parent();
        if (!board || body_.get()) return;
        GameObject* body = engine().CreateObject("wormBody", board);
        body->AddComponent<WormBody>();
        body_ = Ref<GameObject>(body);
    }

    Ref<GameObject> body_;
};

Template SegmentTemplate(const std::string& name, float cell, bool upright) {
    return Template{name, [cell, upright](GameObject& root) {
                        root.size = {cell, cell};
                        auto* img = root.AddComponent<Image>();
                        img->maskable = false;  // clipped only once it crawls out of the exit's cell
                        img->keepUpright = upright;
                        img->color = img->color->WithAlpha(0);  // worn by the body, not drawn itself
                        auto* anim = root.AddComponent<Animator>();
                        root.AddComponent<PartManager>()->aniPart = anim;
                        if (upright) {
                            root.AddComponent<HeadFace>();
                            root.AddComponent<WormBodyOwner>();
                        }
                    }};
}

void Spin(GameObject& o, float secondsPerTurn) {
    RotateLocal(&o, {0, 0, -360}, secondsPerTurn).SetEase(Ease::Linear).SetLoops(-1);
}

}  // namespace

void SetBoardTemplates(MapManager* map, float cell) {
    map->sizeBrick = cell;
    map->sprGround = SpriteCache::Load(art::kGroundTop);
    map->sprGroundKep = SpriteCache::Load(art::kGroundFill);
    map->sprApple = SpriteCache::Load(art::kApple);
    map->prfWall = CellTemplate("Wall", cell, nullptr, nullptr, 24);
    map->prfApple = CellTemplate("Apple", cell, nullptr);
    map->prfStone = CellTemplate(
        "Stone", cell, art::kStone, [](GameObject& o) { o.AddComponent<Stone>(); }, 22);
    map->prfThorn = CellTemplate("Thorn", cell, art::kThorn, nullptr, 20);
    // A gear is a blade turning in a still frame: the frame's pads, on top where a stone's bottom
    // is, are what a stone above it rests on (a worm is not held: it falls into the blade).
    map->prfGear = Template{"Gear", [cell](GameObject& root) {
                                root.size = {cell, cell};
                                Spin(*AddGearPicture(root.engine(), &root, cell).blade, 6);
                            }};
    map->prfFinish = CellTemplate("Exit", cell, art::kExit, [cell](GameObject& o) {
        o.AddComponent<RectMask>();
        GameObject* swirl = o.engine().CreateObject("swirl", &o);
        swirl->size = {cell * 0.8f, cell * 0.8f};
        AddImage(swirl, art::kExitSwirl);
        Spin(*swirl, 3);
    });
    map->prfHeadWorm = SegmentTemplate("Head", cell, true);
    map->prfWorm = SegmentTemplate("Body", cell, false);
    // Every other fixed kind is a plain cell showing its art.
    for (const rules::Kind& kind : rules::kKinds)
        if (!rules::HasOwnList(kind.brick))
            map->prfKinds[static_cast<size_t>(rules::Code(kind.brick))] =
                CellTemplate(std::string(kind.name), cell, kind.art.data());
}

}  // namespace layout

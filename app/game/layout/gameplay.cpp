// The gameplay screen: the board area, the top bar, the direction pad, replay and hint; and the
// templates the board builder makes cells and segments from.
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "app/game/board_effects.h"
#include "app/game/board_view.h"
#include "app/game/game_scene.h"
#include "app/game/layout/screens.h"
#include "board/part_manager.h"
#include "board/stone.h"
#include "board/worm_manager.h"
#include "levels/map_manager.h"
#include "platform/anim/animator.h"
#include "platform/tween/tween.h"
#include "screens/ui_manager.h"

using namespace platform;

namespace layout {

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
    play->AddComponent<KeyBindings>()
        ->Bind({Key::Escape}, home)
        .Bind({Key::R}, replay)
        .Bind({Key::H}, hint)
        .Bind({Key::Z, Key::Backspace}, undo);

    play->AddComponent<BoardEffects>();
    auto* view = play->AddComponent<BoardView>();
    view->frame = frame;
    view->levelLabel = levelText;
    view->movesLabel = movesText;
    view->areaCentre = {0, 0};
    view->areaSize = {area->size.x - 40, area->size.y - 40};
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

// A turn points the head its new way at once and gives the segment behind it (the neck) its bent
// picture, while the neck still glides into the cell the head left: the bend would slide in from
// the side, apart from the head, and the head's flat neck end would stand open over the sky. While
// the two glide, the neck is drawn as a straight piece along its glide, and its bend stands still in
// the cell the head left, under both: the body reaches the head through the bend all the way.
// Pictures only: no segment moves or turns for it, and the neck shows itself again on arrival.
class NeckJoint : public Component {
  public:
    void Update() override {
        GameObject* neck = Neck();
        if (neck != shownNeck_.get()) ShowNeck(true);
        if (!neck) {
            for (auto* piece : {elbow_.get(), straight_.get()})
                if (piece) piece->SetActive(false);
            return;
        }
        Image* neckImage = neck->GetComponent<Image>();
        WormManager* worm = WormManager::instance;
        if (!neckImage || !worm || worm->listPosPartWorm.size() < 2) return;
        Vec2 at = neck->LocalPosition().xy();
        Vec2 toward = worm->listPosPartWorm[1] - at;
        // The bend, where the neck comes to rest, turned as the neck is.
        GameObject* elbow = Piece(elbow_, "neckElbow");
        if (Image* img = elbow->GetComponent<Image>()) img->sprite = neckImage->sprite;
        elbow->SetLocalPosition(Vec3(worm->listPosPartWorm[1], 0));
        elbow->SetLocalEuler(neck->LocalEuler());
        elbow->size = neck->size;
        // The neck as a straight piece along its glide, up to where the bend begins (its part past
        // that would stick out of the bend's outer curve).
        GameObject* straight = Piece(straight_, "neckStraight");
        if (Image* img = straight->GetComponent<Image>()) {
            img->sprite = StraightOf(*neck);
            float length = neck->size.x, cell = worm->sizePart;
            img->fillMethod = FillMethod::Horizontal;
            img->fillAmount =
                std::clamp((toward.Magnitude() - cell * 0.5f + length * 0.5f) / length, 0.0f, 1.0f);
        }
        straight->SetLocalPosition(Vec3(at, 0));
        straight->SetLocalEuler({0, 0, std::atan2(toward.y, toward.x) * 180.0f / 3.14159265f});
        straight->size = neck->size;
        shownNeck_ = Ref<GameObject>(neck);
        ShowNeck(false);
        // The head's flat neck end would stand out of the bend's outer curve: it is drawn from the
        // bend's middle on.
        if (Image* head = gameObject().GetComponent<Image>()) {
            float rad = gameObject().LocalEuler().z * 3.14159265f / 180.0f;
            Vec2 facing{std::cos(rad), std::sin(rad)};
            Vec2 fromBend = gameObject().LocalPosition().xy() - worm->listPosPartWorm[1];
            float length = gameObject().size.x;
            float hidden = length * 0.5f - (fromBend.x * facing.x + fromBend.y * facing.y);
            head->fillMethod = FillMethod::Horizontal;
            head->fillFromEnd = true;
            head->fillAmount = std::clamp(1 - hidden / length, 0.0f, 1.0f);
        }
        int under = std::min(gameObject().SiblingIndex(), neck->SiblingIndex());
        for (GameObject* piece : {elbow, straight})
            if (piece->SiblingIndex() > under) piece->SetSiblingIndex(under);
    }
    void OnDestroy() override {
        ShowNeck(true);
        for (auto* piece : {elbow_.get(), straight_.get()})
            if (piece) engine().Destroy(piece);
    }

  private:
    Ref<GameObject> elbow_, straight_;
    Ref<GameObject> shownNeck_;  // the neck drawn by the pieces, its own picture hidden
    float neckAlpha_ = 1;
    std::map<std::string, Sprite> straightPictures_;  // by the neck's picture

    GameObject* Piece(Ref<GameObject>& ref, const char* name) {
        GameObject* piece = ref.get();
        if (!piece) {
            piece = engine().CreateObject(name, gameObject().Parent());
            AddImage(piece, nullptr)->maskable = false;
            ref = Ref<GameObject>(piece);
        }
        if (piece->Parent() != gameObject().Parent()) piece->SetParent(gameObject().Parent(), false);
        piece->SetActive(true);
        return piece;
    }
    // Hides the neck's own picture while the pieces stand in for it, and shows it again after.
    void ShowNeck(bool shown) {
        GameObject* neck = shownNeck_.get();
        Image* img = neck ? neck->GetComponent<Image>() : nullptr;
        if (img) {
            if (!shown && img->color.a > 0) {
                neckAlpha_ = img->color.a;
                img->color.a = 0;
            } else if (shown && img->color.a == 0) {
                img->color.a = neckAlpha_;
            }
        }
        if (shown) {
            shownNeck_ = Ref<GameObject>();
            if (Image* head = gameObject().GetComponent<Image>()) head->fillMethod = FillMethod::None;
        }
    }
    // The segment behind the head while the two glide on a turn; none at rest, on the crawl into
    // the exit (clipped there piece by piece) or for a head that is not the worm's.
    GameObject* Neck() const {
        WormManager* worm = WormManager::instance;
        if (!worm || worm->IsCrawling() || worm->listPartWorm.size() < 2) return nullptr;
        PartManager* head = worm->listPartWorm[0].get();
        PartManager* neck = worm->listPartWorm[1].get();
        if (!head || !neck || &head->gameObject() != &gameObject()) return nullptr;
        if (!neck->IsGliding()) return nullptr;
        if (neck->gameObject().Parent() != gameObject().Parent()) return nullptr;
        Vec2 along = gameObject().LocalPosition().xy() - neck->gameObject().LocalPosition().xy();
        if (along.Magnitude() < 1e-3f) return nullptr;
        float facing = gameObject().LocalEuler().z;
        float off = std::remainder(facing - std::atan2(along.y, along.x) * 180.0f / 3.14159265f, 360.0f);
        return std::fabs(off) > 1 ? &neck->gameObject() : nullptr;
    }
    // The skin's straight piece of the neck's shade (a corner or a tail picture names it).
    Sprite StraightOf(GameObject& neck) {
        Image* img = neck.GetComponent<Image>();
        if (!img || !img->sprite || img->sprite->path.empty()) return nullptr;
        const std::string& path = img->sprite->path;
        auto it = straightPictures_.find(path);
        if (it != straightPictures_.end()) return it->second;
        std::string dir = path.substr(0, path.find_last_of('/') + 1);
        std::string shade = path.find("light") != std::string::npos ? "light" : "dark";
        Sprite s;
        try {
            s = SpriteCache::Load(dir + "body_straight_" + shade + ".svg");
        } catch (const std::exception&) {
            s = img->sprite;  // a skin without the piece shows the neck's own picture
        }
        return straightPictures_[path] = s;
    }
};

// Segments glide one by one, so mid-glide two neighbours can stand a hair more than a cell
// apart; drawn 3 % larger than the cell, they overlap by that much and no sky shows at a joint.
constexpr float kSegmentOverlap = 1.03f;

Template SegmentTemplate(const std::string& name, float cell, bool upright) {
    return Template{name, [cell, upright](GameObject& root) {
                        root.size = {cell * kSegmentOverlap, cell * kSegmentOverlap};
                        auto* img = root.AddComponent<Image>();
                        img->maskable = false;       // clipped only once it crawls out of the exit's cell
                        img->keepUpright = upright;  // the head looks left with its eyes on top
                        auto* anim = root.AddComponent<Animator>();
                        root.AddComponent<PartManager>()->aniPart = anim;
                        if (upright) {
                            root.AddComponent<HeadFace>();
                            root.AddComponent<NeckJoint>();
                        }
                    }};
}

void Spin(GameObject& o, float secondsPerTurn) {
    RotateLocal(&o, {0, 0, -360}, secondsPerTurn).SetEase(Ease::Linear).SetLoops(-1);
}

// Shows the front swirl over the segments that crawl into the exit (they become its children).
class ExitFront : public Component {
  public:
    Ref<GameObject> front;
    void Update() override {
        GameObject* f = front.get();
        if (!f) return;
        bool crawling = gameObject().Children().size() > 2;
        if (crawling && !f->ActiveSelf()) {
            Vec2 dir = WormManager::instance ? WormManager::instance->dir : Vec2{1, 0};
            f->SetLocalPosition(
                Vec3{dir.x * gameObject().size.x * 0.5f, dir.y * gameObject().size.y * 0.5f, 0});
            f->SetActive(true);
            // The portal moves to the edge: the one at the cell's centre goes.
            if (Image* img = gameObject().GetComponent<Image>()) img->color.a = 0;
            if (GameObject* centre = gameObject().Child(0); centre && centre != f) centre->SetActive(false);
        }
        if (crawling && gameObject().Children().back().get() != f) f->SetAsLastSibling();
    }
};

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
    map->prfGear = CellTemplate("Gear", cell, art::kGear, [](GameObject& o) { Spin(o, 6); });
    map->prfFinish = CellTemplate("Exit", cell, art::kExit, [cell](GameObject& o) {
        o.AddComponent<RectMask>();
        GameObject* swirl = o.engine().CreateObject("swirl", &o);
        swirl->size = {cell * 0.8f, cell * 0.8f};
        AddImage(swirl, art::kExitSwirl);
        Spin(*swirl, 3);
        // While the worm crawls in, clipped at the cell's far edge, a portal turns over that edge,
        // so the cut reads as the portal swallowing the worm.
        GameObject* front = o.engine().CreateObject("portalFront", &o);
        front->size = {cell * 1.05f, cell * 1.05f};
        AddImage(front, art::kExit)->maskable = false;
        GameObject* frontSwirl = o.engine().CreateObject("swirl", front);
        frontSwirl->size = {cell * 0.85f, cell * 0.85f};
        AddImage(frontSwirl, art::kExitSwirl)->maskable = false;
        Spin(*frontSwirl, 1.5f);
        front->SetActive(false);
        o.AddComponent<ExitFront>()->front = front;
    });
    map->prfHeadWorm = SegmentTemplate("Head", cell, true);
    map->prfWorm = SegmentTemplate("Body", cell, false);
}

}  // namespace layout

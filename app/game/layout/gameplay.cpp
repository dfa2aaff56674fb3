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
    BindControls(play, {ControlScreen::Board}, {home, replay, hint, undo});
    s.undo = undo;
    AddSkipCover(e, play);  // over the board and its controls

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

// A crawl step moves each segment into the cell of the one ahead, so the worm's bends stay where
// they are while its segments slide through them. But each segment's picture (straight, bent or the
// tail) slides whole and takes its new shape at once: a bend would slide in from the side, apart
// from its neighbours, and the head's flat neck end would stand open over the sky on a turn. While
// the worm crawls, every bend is drawn still in its cell, under the segments, and a segment that
// glides into or out of a bend is drawn only outside it: as a straight piece along its glide, cut
// where the bend begins or ends (and not at all while it glides from one bend into the next). The
// tail keeps the bend it glides into until it arrives, and glides in facing the way it goes; the
// head is drawn from the middle of the bend it left on. Pictures only: no segment moves or turns
// for it, and at rest (or in a fall, where the worm keeps its shape) every segment shows its own
// picture.
class WormBends : public Component {
  public:
    void Update() override {
        ShowSegments();
        used_.clear();
        Draw();
        // Pieces not drawn this frame are put away (once: at rest there is nothing to do).
        for (auto& p : pieces_)
            for (auto* piece : {p.bend.get(), p.glide.get()})
                if (piece && piece->ActiveSelf() && !used_.count(piece)) piece->SetActive(false);
    }
    void OnDestroy() override {
        ShowSegments();
        for (auto& p : pieces_)
            for (auto* piece : {p.bend.get(), p.glide.get()})
                if (piece) engine().Destroy(piece);
    }

  private:
    void Draw() {
        WormManager* worm = WormManager::instance;
        if (!worm || worm->IsCrawling()) return;
        const auto& parts = worm->listPartWorm;
        const auto& cells = worm->listPosPartWorm;
        size_t n = parts.size();
        if (n < 2 || cells.size() != n || !parts[0] || &parts[0]->gameObject() != &gameObject()) return;
        for (size_t i = 0; i < n; ++i)
            if (!parts[i] || parts[i]->gameObject().Parent() != gameObject().Parent()) return;
        Follow(n);
        const float cell = worm->sizePart;
        // Which segments crawl, and which glide into a bend: a body segment that bends in its new
        // cell, or the tail gliding into the cell where the segment ahead of it bent before the step.
        std::vector<bool> crawls(n), bends(n);
        for (size_t i = 0; i < n; ++i) {
            const Track& t = tracks_[i];
            crawls[i] = t.gliding && std::fabs(Distance(Vec3(t.from, 0), Vec3(cells[i], 0)) - cell) < 0.5f &&
                        (i == 0 || Distance(Vec3(cells[i], 0), Vec3(tracks_[i - 1].from, 0)) < 0.5f);
        }
        for (size_t i = 1; i < n; ++i)
            bends[i] =
                crawls[i] && (i + 1 < n ? IsBent(*worm, parts[i]->gameObject()) : tracks_[i - 1].restBent);
        pieces_.resize(n);
        int under = gameObject().SiblingIndex();
        for (size_t i = 0; i < n; ++i) under = std::min(under, parts[i]->gameObject().SiblingIndex());
        auto lay = [&under](GameObject* piece) {
            if (piece->SiblingIndex() > under) piece->SetSiblingIndex(under);
        };
        for (size_t i = 0; i < n; ++i) {
            if (!crawls[i]) continue;
            GameObject& seg = parts[i]->gameObject();
            Image* own = seg.GetComponent<Image>();
            if (!own) continue;
            bool intoBend = bends[i];
            bool outOfBend = i + 1 < n && bends[i + 1];  // the segment behind bends in the cell this one left
            Vec2 from = tracks_[i].from, to = cells[i], at = seg.LocalPosition().xy();
            float length = seg.size.x;
            if (i == 0) {
                // The head is drawn from the middle of the bend it left on.
                if (!outOfBend) continue;
                float rad = seg.LocalEuler().z * 3.14159265f / 180.0f;
                Vec2 fromBend = at - from;
                float hidden = length * 0.5f - (fromBend.x * std::cos(rad) + fromBend.y * std::sin(rad));
                Cut(seg, *own, true, 1 - hidden / length);
                continue;
            }
            if (!intoBend && !outOfBend) continue;
            bool tail = i + 1 == n;
            if (intoBend) {
                // The tail's cell keeps the bend the segment ahead had there until the tail arrives.
                GameObject* bend = Piece(pieces_[i].bend, "bend" + std::to_string(i));
                if (Image* img = bend->GetComponent<Image>())
                    img->sprite = tail ? tracks_[i - 1].restPicture : own->sprite;
                bend->SetLocalPosition(Vec3(to, 0));
                bend->SetLocalEuler(tail ? tracks_[i - 1].restTurn : seg.LocalEuler());
                bend->size = seg.size;
                lay(bend);
            }
            Hide(seg, *own);
            if (intoBend && outOfBend) continue;  // both its cells are drawn by their bends
            Vec2 along = to - from;
            GameObject* glide = Piece(pieces_[i].glide, "glide" + std::to_string(i));
            glide->SetLocalPosition(Vec3(at, 0));
            glide->SetLocalEuler({0, 0, std::atan2(along.y, along.x) * 180.0f / 3.14159265f});
            glide->size = seg.size;
            if (Image* img = glide->GetComponent<Image>()) {
                img->sprite = tail ? own->sprite : StraightOf(*own);
                img->fillMethod = FillMethod::Horizontal;
                // Into a bend: from its back to where the bend begins; out of one: from where the
                // bend ends to its front.
                float shown =
                    intoBend ? Distance(Vec3(to, 0), Vec3(at, 0)) : Distance(Vec3(at, 0), Vec3(from, 0));
                img->fillFromEnd = !intoBend;
                img->fillAmount = std::clamp((shown - cell * 0.5f + length * 0.5f) / length, 0.0f, 1.0f);
            }
            lay(glide);
        }
    }
    // Where a segment last rested, as what and turned how, and where its latest glide began.
    struct Track {
        const GameObject* segment = nullptr;
        Vec2 rest, from;
        bool gliding = false;
        Sprite restPicture;
        Vec3 restTurn;
        bool restBent = false;
    };
    struct Pieces {
        Ref<GameObject> bend, glide;
    };
    struct Changed {
        Ref<GameObject> segment;
        float alpha;
        bool cut;
    };
    std::vector<Track> tracks_;
    std::vector<Pieces> pieces_;
    std::vector<Changed> changed_;      // segments drawn otherwise this frame
    std::set<const GameObject*> used_;  // pieces drawn this frame
    std::map<std::string, Sprite> straightPictures_;

    void Follow(size_t n) {
        WormManager* worm = WormManager::instance;
        tracks_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            PartManager* part = worm->listPartWorm[i].get();
            const GameObject* seg = &part->gameObject();
            Vec2 at = seg->LocalPosition().xy();
            Track& t = tracks_[i];
            if (t.segment != seg) {
                t = Track{};
                t.segment = seg;
                t.rest = t.from = at;
            }
            if (!part->IsGliding()) {
                t.rest = at;
                t.gliding = false;
                if (const Image* img = seg->GetComponent<Image>()) t.restPicture = img->sprite;
                t.restTurn = seg->LocalEuler();
                t.restBent = IsBent(*worm, *seg);
            } else if (!t.gliding) {
                t.from = t.rest;
                t.gliding = true;
            }
        }
    }
    static bool IsBent(const WormManager& worm, const GameObject& seg) {
        for (const auto& c : worm.listPartCuverd)
            if (c.get() == &seg) return true;
        return false;
    }
    GameObject* Piece(Ref<GameObject>& ref, const std::string& name) {
        GameObject* piece = ref.get();
        if (!piece) {
            piece = engine().CreateObject(name, gameObject().Parent());
            AddImage(piece, nullptr)->maskable = false;
            ref = Ref<GameObject>(piece);
        }
        if (piece->Parent() != gameObject().Parent()) piece->SetParent(gameObject().Parent(), false);
        if (!piece->ActiveSelf()) piece->SetActive(true);
        used_.insert(piece);
        return piece;
    }
    void Hide(GameObject& seg, Image& img) {
        changed_.push_back({Ref<GameObject>(&seg), img.color.a, false});
        img.color.a = 0;
    }
    void Cut(GameObject& seg, Image& img, bool fromEnd, float amount) {
        changed_.push_back({Ref<GameObject>(&seg), img.color.a, true});
        img.fillMethod = FillMethod::Horizontal;
        img.fillFromEnd = fromEnd;
        img.fillAmount = std::clamp(amount, 0.0f, 1.0f);
    }
    // Every segment shows its own picture again, whole.
    void ShowSegments() {
        for (auto& c : changed_)
            if (GameObject* seg = c.segment.get())
                if (Image* img = seg->GetComponent<Image>()) {
                    img->color.a = c.alpha;
                    if (c.cut) img->fillMethod = FillMethod::None;
                }
        changed_.clear();
    }
    // The skin's straight piece of a segment's shade (a corner or a tail picture names it).
    Sprite StraightOf(Image& img) {
        if (!img.sprite || img.sprite->path.empty()) return img.sprite;
        const std::string& path = img.sprite->path;
        auto it = straightPictures_.find(path);
        if (it != straightPictures_.end()) return it->second;
        std::string dir = path.substr(0, path.find_last_of('/') + 1);
        std::string shade = path.find("light") != std::string::npos ? "light" : "dark";
        Sprite s;
        try {
            s = SpriteCache::Load(dir + "body_straight_" + shade + ".svg");
        } catch (const std::exception&) {
            s = img.sprite;  // a skin without the piece shows the segment's own picture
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
                            root.AddComponent<WormBends>();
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

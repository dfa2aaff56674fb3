// Layouts of the snake prototypes.
#include "app/game/prototype_scenes.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui.h"
#include "prototypes/make_map.h"
#include "prototypes/snake_classic.h"

using namespace platform;

namespace {

Template ImageTemplate(const std::string& name, Vec2 size, const std::string& sprite, Color color = {}) {
    return Template{name, [size, sprite, color](GameObject& root) {
                        root.size = size;
                        auto* img = root.AddComponent<Image>();
                        if (!sprite.empty()) img->sprite = SpriteCache::Load(sprite);
                        img->color = color;
                    }};
}

// The grid snake's look: each segment turned to the cells beside it, with the elbow picture at a
// bend, as the worm of the main game is drawn. The prototype's rules set the head, body and tail
// pictures and leave them unturned; this only poses them, after its moves, each frame.
class SnakeLooks : public Component {
  public:
    Ref<MakeMap> game;
    Sprite corner = SpriteCache::Load("skins/default/body_corner_light.svg");

    void Update() override {
        MakeMap* g = game.get();
        if (!g) return;
        if (!groundDone_) DressGround(*g);
        std::vector<GameObject*> parts;
        for (auto& img : g->imgPart)
            if (Image* i = img.get()) parts.push_back(&i->gameObject());
        size_t n = parts.size();
        auto at = [&](size_t i) { return parts[i]->LocalPosition().xy(); };
        auto unit = [](Vec2 v) {
            return Vec2{v.x > 0 ? 1.0f : v.x < 0 ? -1.0f : 0.0f, v.y > 0 ? 1.0f : v.y < 0 ? -1.0f : 0.0f};
        };
        auto angle = [](Vec2 v) { return std::atan2(v.y, v.x) * 57.29578f; };
        for (size_t i = 0; i < n && n >= 2; ++i) {
            Image* img = parts[i]->GetComponent<Image>();
            if (i == 0) {  // faces away from the neck, kept upright when it looks left
                img->keepUpright = true;
                parts[i]->SetLocalEuler({0, 0, angle(unit(at(0) - at(1)))});
            } else if (i + 1 == n) {  // its joint toward the segment before it
                parts[i]->SetLocalEuler({0, 0, angle(unit(at(i - 1) - at(i)))});
            } else {
                Vec2 a = unit(at(i - 1) - at(i)), b = unit(at(i + 1) - at(i));
                if (a.x == -b.x && a.y == -b.y) {
                    img->sprite = g->sprPartSnake.size() > 1 ? g->sprPartSnake[1] : img->sprite.Value();
                    parts[i]->SetLocalEuler({0, 0, angle(a)});
                    continue;
                }
                // The elbow joins its left and top edges: the quarter turn that takes them to a and b.
                img->sprite = corner;
                for (float turn : {0.0f, 90.0f, 180.0f, 270.0f}) {
                    float r = turn / 57.29578f, c = std::round(std::cos(r)), si = std::round(std::sin(r));
                    Vec2 left{-c, -si}, top{-si, c};
                    bool match = (left == a && top == b) || (left == b && top == a);
                    if (match) parts[i]->SetLocalEuler({0, 0, turn});
                }
            }
        }
    }

  private:
    bool groundDone_ = false;

    // A ground block under another shows soil, so the fences read as walls of earth, not as
    // stacked lawns.
    void DressGround(MakeMap& g) {
        GameObject* parent = g.parentMap.get();
        if (!parent || g.gameBlocksMap.empty()) return;
        groundDone_ = true;
        Sprite fill = SpriteCache::Load("art/board/ground_fill.svg");
        int n = g.areaResolutionMap;
        auto isGround = [&](int c) {
            return std::find(g.groundCoordinates.begin(), g.groundCoordinates.end(), c) !=
                   g.groundCoordinates.end();
        };
        for (auto& ch : parent->Children()) {
            if (ch->name != "ground") continue;
            Vec2 p = ch->LocalPosition().xy();
            for (int c = 0; c < static_cast<int>(g.gameBlocksMap.size()); ++c)
                if ((g.gameBlocksMap[static_cast<size_t>(c)] - p).Magnitude() < 1e-3f && c % n != n - 1 &&
                    isGround(c + 1))
                    if (Image* img = ch->GetComponent<Image>()) img->sprite = fill;
        }
    }
};

void BuildSnakeGrid(Engine& e) {
    GameObject* canvas = e.CreateObject("Canvas");
    canvas->size = {kCanvasWidth, kCanvasHeight};
    GameObject* bg = e.CreateObject("Background", canvas);
    bg->size = canvas->size;
    bg->AddComponent<Image>()->sprite = SpriteCache::Load("art/board/background.svg");
    auto text = [&](const std::string& name, Vec2 pos, const std::string& s, float size) {
        GameObject* o = e.CreateObject(name, canvas);
        o->SetLocalPosition(pos);
        o->size = {1000, size * 1.6f};
        auto* t = o->AddComponent<Text>();
        t->text = s;
        t->fontSize = size;
        t->outlineWidth = 5;
    };
    text("title", {0, 700}, "Grid snake", 110);
    text("help", {0, -640}, "Arrow keys move the snake", 52);
    GameObject* mapObj = e.CreateObject("map", canvas);
    GameObject* parent = e.CreateObject("parentMap", mapObj);
    auto* game = e.CreateObject("MakeMap")->AddComponent<MakeMap>();
    game->map = mapObj;
    game->parentMap = parent;
    game->areaResolutionMap = 10;
    game->boxMap = ImageTemplate("box", {96, 96}, "", Color::Hex(0xFFFFFF, 0.35f));
    game->prfMap = ImageTemplate("ground", {100, 100}, "art/board/ground_top.svg");
    game->partSnake = ImageTemplate("part", {100, 100}, "");
    game->sprPartSnake = {SpriteCache::Load("skins/default/head_idle.svg"),
                          SpriteCache::Load("skins/default/body_straight_light.svg"),
                          SpriteCache::Load("skins/default/tail_light.svg")};
    GameObject* fruit = e.CreateObject("fruit", parent);
    fruit->size = {100, 100};
    fruit->AddComponent<Image>()->sprite = SpriteCache::Load("art/board/apple.svg");
    game->fruit = fruit;
    game->snakeFirst = {42, 32, 22};  // lying on the low ledge
    e.CreateObject("SnakeLooks")->AddComponent<SnakeLooks>()->game = game;
    for (int c = 0; c < 10; ++c) game->groundCoordinates.push_back(c * 10);  // the floor
    for (int r = 1; r < 10; ++r) {
        game->groundCoordinates.push_back(r);       // the left fence
        game->groundCoordinates.push_back(90 + r);  // the right fence
    }
    for (int cell : {21, 31, 41, 71, 72, 81}) game->groundCoordinates.push_back(cell);  // ledges
}

void BuildSnakeClassic(Engine& e) {
    GameObject* cameraObj = e.CreateObject("Main Camera");
    auto* cam = cameraObj->AddComponent<Camera>();
    // Earth around the board: its edge, where the snake dies, reads as a wall.
    cam->backgroundColor = Color::Hex(0x6B4226);
    auto* game = e.CreateObject("SnakeGame")->AddComponent<Zuvo_SnakeGameGenerator>();
    game->mainCamera = cam;
    game->groundMaterial.color = Color::Hex(0x3A3358);
    game->snakeMaterial.color = Color::Hex(0xF6B93B);
    game->headMaterial.color = Color::Hex(0xE58E26);
    game->fruitMaterial.color = Color::Hex(0xE8453C);
}

}  // namespace

void RegisterPrototypeScenes(Engine& engine) {
    engine.RegisterScene("SnakeGrid", BuildSnakeGrid);
    engine.RegisterScene("SnakeClassic", BuildSnakeClassic);
}

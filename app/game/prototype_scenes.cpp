// Layouts of the snake prototypes.
#include "app/game/prototype_scenes.h"

#include "prototypes/make_map.h"
#include "prototypes/snake_classic.h"
#include "platform/ui/ui.h"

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
    game->sprPartSnake = {SpriteCache::Load("skins/default/head_idle.svg"), SpriteCache::Load("skins/default/body_straight_light.svg"),
                          SpriteCache::Load("skins/default/tail_light.svg")};
    GameObject* fruit = e.CreateObject("fruit", parent);
    fruit->size = {100, 100};
    fruit->AddComponent<Image>()->sprite = SpriteCache::Load("art/board/apple.svg");
    game->fruit = fruit;
    game->snakeFirst = {42, 32, 22};  // lying on the low ledge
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
    cam->backgroundColor = Color::Hex(0x2B2340);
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

// The scene "Game": the managers, wired to the screens that layout/ builds, one file per screen.
#include "app/game/game_scene.h"

#include "app/editor/editor_scene.h"
#include "app/game/layout/screens.h"
#include "board/worm_manager.h"
#include "levels/daily.h"
#include "levels/info_player.h"
#include "levels/map_manager.h"
#include "screens/audio_manager.h"
#include "screens/ui_manager.h"
#include "shop/data_shop.h"

using namespace platform;
using namespace layout;

namespace {
constexpr const char* kSkinCatalogue = "skins/catalogue.json";
}  // namespace

void ReadSkinCatalogueAhead() {
    try {
        DataShop::Load(kSkinCatalogue);
    } catch (const std::exception&) {
        // The build reads it again and says why it cannot.
    }
}

namespace {

// Starts the game on the board of the current level.
class GameStart : public Component {
  public:
    void Start() override {
        MapManager::instance->CreateFromData();
        UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
    }
};

void BuildGame(Engine& e, const GameSceneConfig& config) {
    const SceneSettings& set = config.settings;
    const float cell = set.RequireFloat("MapManager.sizeBrick");

    // The profile is created first, so that it is loaded before anything else starts.
    Node(e, "InfoPlayer", nullptr)->AddComponent<InfoPlayer>();
    MakeAdGateway(e, Services(config));
    GameObject* canvas = Node(e, "Canvas", nullptr, {0, 0}, kFullScreen);
    MakeImage(e, canvas, {.name = "Background", .size = kFullScreen, .sprite = art::kBackground});

    Managers m;
    m.map = Node(e, "MapManager", nullptr)->AddComponent<MapManager>();
    m.worm = Node(e, "WormManager", nullptr)->AddComponent<WormManager>();
    m.ui = Node(e, "UiManager", nullptr)->AddComponent<UiManager>();
    Node(e, "DailyManager", nullptr)->AddComponent<DailyManager>()->levels = DailyLevels(config.dailyText);
    m.audio = Node(e, "AudioManager", nullptr)->AddComponent<AudioManager>();

    // The roster, in drawing order; the game opens on the home screen (tests on the board).
    GamePlayScreen play = BuildGamePlay(e, canvas, m, cell);
    HomeScreen home = BuildHome(e, canvas, m, Services(config));
    home.panel->SetActive(!config.openOnBoard);
    AddEditorControls(e, home.panel);
    // The calendar popup stays over every control of the home screen.
    if (GameObject* o = home.panel->Find("calendar")) o->SetAsLastSibling();
    GameObject* select = BuildLevelSelect(e, canvas, m);
    GameObject* win = BuildWin(e, canvas, m, set);
    GameObject* lose = BuildLose(e, canvas, m);
    DataShop catalogue = DataShop::Load(kSkinCatalogue);
    GameObject* shop = BuildShop(e, canvas, catalogue);
    BuildResultSkip(e, canvas, play.undo);
    Text* gemText = BuildGemOverlay(e, canvas);

    // ---- the managers
    UiManager* ui = m.ui;
    ui->panelHome = home.panel;
    ui->panelGamePlay = play.panel;
    ui->panelSelectLevel = select;
    ui->panelWin = win;
    ui->panelLose = lose;
    ui->panelShop = shop;
    ui->panelGame = {home.panel, play.panel, select, win, lose, shop};
    ui->titleHome = home.title;
    ui->btnGetGem = home.freeGems;

    MapManager* map = m.map;
    map->GamePlay = play.boardRoot;
    map->imgItemHint = play.hint;
    map->txtGemGame = gemText;
    map->txtDataMap = config.levelText;
    if (!config.chaptersText.empty()) {
        std::string error;
        map->chapters = ReadChapters(config.chaptersText, &error);
    }
    map->allLevel = set.RequireInt("MapManager.allLevel");
    map->datashop = catalogue;
    SetBoardTemplates(map, cell);

    m.worm->speedMove = set.RequireFloat("WormManager.speedMove");
    m.worm->sizePart = set.RequireFloat("WormManager.sizePart");

    m.audio->SoundOff = home.soundOff;
    m.audio->MusicOff = home.musicOff;
    BindSounds(e, m.audio);

    // Keys press the controls that the screens bind them to (Escape, Enter, Space, R, H, Z, ...).
    Node(e, "KeyPresser", nullptr)->AddComponent<KeyPresser>();

    if (config.openOnBoard)
        Node(e, "GameStart", nullptr)->AddComponent<GameStart>();
    else
        play.panel->SetActive(false);
}

}  // namespace

void BuildGameLayout(Engine& engine, const GameSceneConfig& config) {
    BuildGame(engine, config);
}

void RegisterGameScene(Engine& engine, const GameSceneConfig& config) {
    engine.RegisterScene("Game", [&config](Engine& e) { BuildGame(e, config); });
    engine.RegisterScene("Loading", [&config](Engine& e) { BuildLoading(e, config); });
    RegisterEditorScenes(engine, config);
}

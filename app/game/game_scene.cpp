// The layout of the scene "Game": managers, panels, the gameplay screen and the board templates.
#include "app/game/game_scene.h"


#include "app/game/board_view.h"
#include "board/part_manager.h"
#include "board/stone.h"
#include "board/worm_manager.h"
#include "levels/info_player.h"
#include "levels/map_manager.h"
#include "platform/anim/animator.h"
#include "platform/audio/synth.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"
#include "screens/audio_manager.h"
#include "screens/event_ani_money.h"
#include "screens/loading_game.h"
#include "screens/panel_home.h"
#include "screens/panel_win.h"
#include "screens/select_level.h"
#include "screens/ui_manager.h"
#include "shop/shop_manager.h"
#include "services/cross_promo.h"
#include "services/init_analytics.h"
#include "services/manager_ads.h"

using namespace platform;

namespace {

// ---------------------------------------------------------------- palette

constexpr unsigned kInk = 0x2B2340;
constexpr unsigned kWhite = 0xFFFFFF;

// ---------------------------------------------------------------- building blocks

GameObject* Node(Engine& e, const std::string& name, GameObject* parent, Vec2 pos = {}, Vec2 size = {}) {
    GameObject* o = e.CreateObject(name, parent);
    o->SetLocalPosition(pos);
    o->size = size;
    return o;
}

Image* AddImage(GameObject* o, const std::string& sprite, Color tint = {}) {
    auto* img = o->AddComponent<Image>();
    if (!sprite.empty()) img->sprite = SpriteCache::Load(sprite);
    img->color = tint;
    return img;
}

Text* AddText(GameObject* o, const std::string& text, float size, Color color = Color::Hex(kWhite), float outline = 5) {
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->outlineWidth = outline;
    return t;
}

// A round or wide button: background picture, optional icon (turned by iconTurn degrees) or label.
GameObject* MakeButton(Engine& e, const std::string& name, GameObject* parent, Vec2 pos, Vec2 size,
                       const std::string& background, const std::string& icon, float iconTurn,
                       std::function<void()> onClick, const std::string& label = {}) {
    GameObject* b = Node(e, name, parent, pos, size);
    AddImage(b, background)->raycastTarget = true;
    b->AddComponent<Button>()->AddListener(std::move(onClick));
    if (!icon.empty()) {
        float side = std::min(size.x, size.y) * 0.6f;
        GameObject* ic = Node(e, "icon", b, {0, 4}, {side, side});
        ic->SetLocalRotationZ(iconTurn);
        AddImage(ic, icon);
    }
    if (!label.empty()) AddText(Node(e, "label", b, {0, 6}, {size.x - 20, size.y - 20}), label, size.y * 0.36f);
    return b;
}

// ---------------------------------------------------------------- board templates

Template CellTemplate(const std::string& name, float cell, const std::string& sprite,
                      std::function<void(GameObject&)> extra = nullptr) {
    return Template{name, [name, cell, sprite, extra](GameObject& root) {
                        root.size = {cell, cell};
                        auto* img = root.AddComponent<Image>();
                        if (!sprite.empty()) img->sprite = SpriteCache::Load(sprite);
                        if (extra) extra(root);
                    }};
}

Template SegmentTemplate(const std::string& name, float cell, bool upright) {
    return Template{name, [cell, upright](GameObject& root) {
                        root.size = {cell, cell};
                        auto* img = root.AddComponent<Image>();
                        img->maskable = false;  // clipped only once it crawls out of the exit's cell
                        img->keepUpright = upright;  // the head looks left with its eyes on top
                        auto* anim = root.AddComponent<Animator>();
                        root.AddComponent<PartManager>()->aniPart = anim;
                    }};
}

void Spin(GameObject& o, float secondsPerTurn) {
    RotateLocal(&o, {0, 0, -360}, secondsPerTurn).SetEase(Ease::Linear).SetLoops(-1);
}

// Starts the game on the board of the current level.
class GameStart : public Component {
public:
    void Start() override {
        MapManager::instance->CreateFromData();
        UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
    }
};

// A ribbon with a title, at the top of a screen or a card.
void Ribbon(Engine& e, GameObject* parent, Vec2 pos, Vec2 size, const std::string& title, float fontSize) {
    GameObject* header = Node(e, "header", parent, pos, size);
    AddImage(header, "art/ui/panel_header.svg");
    AddText(Node(e, "title", header, {0, 12}, {size.x - 160, 120}), title, fontSize);
}

// ---------------------------------------------------------------- level selection

// The level-selection screen: a ribbon, a masked window onto the strip of pages, dots and steps.
void BuildLevelSelect(Engine& e, GameObject* select, UiManager* ui) {
    Ribbon(e, select, {0, 690}, {640, 160}, "Levels", 72);
    MakeButton(e, "EventHome", select, {-440, 850}, {150, 150}, "art/ui/btn_round_blue.svg", "art/ui/icon_home.svg", 0,
               [ui] { ui->EventHome(); });

    GameObject* window = Node(e, "viewport", select, {0, 20}, {1000, 1100});
    window->AddComponent<RectMask>();
    GameObject* strip = Node(e, "strip", window, {0, 0}, {1000, 1100});
    auto* pager = strip->AddComponent<SwipPage>();
    GameObject* pages = Node(e, "parentItem", strip);
    pager->page = window;

    Sprite locked = SpriteCache::Load("art/ui/level_locked.svg");
    Sprite unlocked = SpriteCache::Load("art/ui/level_unlocked.svg");
    Sprite current = SpriteCache::Load("art/ui/level_current.svg");
    auto* panel = select->AddComponent<PanelSelectLevel>();
    panel->parentItem = pages;
    panel->swipPage = pager;
    panel->pageWidth = 1000;
    panel->prfPage = Template{"page", [](GameObject& root) { root.size = {1000, 1100}; }};
    panel->prfItem = Template{"ItemSelectLevel", [locked, unlocked, current](GameObject& root) {
                                  Engine& en = root.engine();
                                  root.size = {180, 180};
                                  auto* bg = root.AddComponent<Image>();
                                  bg->raycastTarget = true;
                                  auto* item = root.AddComponent<ItemSelectLevel>();
                                  root.AddComponent<Button>()->AddListener([item] { item->EventLoadLevel(); });
                                  GameObject* lock = Node(en, "iconLock", &root, {0, 6}, {84, 84});
                                  AddImage(lock, "art/ui/icon_lock.svg");
                                  auto* label = AddText(Node(en, "txtLevel", &root, {0, 8}, {160, 120}), "", 72);
                                  item->imgBg = bg;
                                  item->iconLock = lock;
                                  item->txtLevel = label;
                                  item->bgLock = locked;
                                  item->bgUnlock = unlocked;
                                  item->bgSelect = current;
                                  root.SetActive(false);  // shown by the game once its id is set
                              }};
    pager->parentDot = Node(e, "parentDot", select, {0, -620});
    pager->prfDot = Template{"dot", [](GameObject& root) {
                                 root.size = {44, 44};
                                 AddImage(Node(root.engine(), "on", &root, {0, 0}, {44, 44}), "art/ui/dot_on.svg");
                                 AddImage(Node(root.engine(), "off", &root, {0, 0}, {44, 44}), "art/ui/dot_off.svg");
                             }};
    pager->btnPre = MakeButton(e, "btnPre", select, {-330, -620}, {150, 150}, "art/ui/btn_round_blue.svg",
                               "art/ui/icon_prev.svg", 0, [pager] { pager->EventNextEndPre(false); });
    pager->btnNext = MakeButton(e, "btnNext", select, {330, -620}, {150, 150}, "art/ui/btn_round_blue.svg",
                                "art/ui/icon_next.svg", 0, [pager] { pager->EventNextEndPre(true); });
    select->SetActive(false);
}

// ---------------------------------------------------------------- result screens

GameObject* ResultCard(Engine& e, GameObject* panel, const std::string& title) {
    GameObject* dim = Node(e, "dim", panel, {0, 0}, {kCanvasWidth, kCanvasHeight});
    AddImage(dim, "", Color::Hex(kInk, 0.4f));
    dim->AddComponent<InputBlocker>();
    GameObject* card = Node(e, "bgWin", panel, {0, 20}, {800, 1180});
    AddImage(card, "art/ui/panel.svg");
    Ribbon(e, card, {0, 560}, {720, 180}, title, 64);
    return card;
}

// The win screen: the gem reward, the skin-progress bar, the video offer and the way on.
GameObject* BuildWin(Engine& e, GameObject* canvas, UiManager* ui, const SceneSettings& set) {
    GameObject* p = Node(e, "panelWin", canvas, {0, 0}, {kCanvasWidth, kCanvasHeight});
    auto* win = p->AddComponent<PanelWin>();
    GameObject* card = ResultCard(e, p, "Well done!");
    win->plusGem = set.GetInt("PanelWin.plusGem", 10);
    win->valueOneProcess = set.GetFloat("PanelWin.valueOneProcess", 25);

    // The skin the bar fills towards: the unfilled part drawn faded, the filled part over it.
    GameObject* skin = Node(e, "process", card, {0, 290}, {300, 300});
    auto* blur = AddImage(Node(e, "imgBlurProcess", skin, {0, 0}, {300, 300}), "", Color{1, 1, 1, 0.3f});
    blur->fillMethod = FillMethod::Horizontal;
    blur->fillFromEnd = true;
    blur->preserveAspect = true;
    auto* fill = AddImage(Node(e, "imgProcess", skin, {0, 0}, {300, 300}), "");
    fill->fillMethod = FillMethod::Horizontal;
    fill->preserveAspect = true;
    auto* percent = AddText(Node(e, "txtProcess", card, {0, 100}, {400, 90}), "0%", 60, Color::Hex(kInk), 0);
    AddText(Node(e, "caption", card, {0, 30}, {600, 60}), "to a new skin", 40, Color::Hex(kInk), 0);

    GameObject* reward = Node(e, "reward", card, {0, -90}, {400, 110});
    GameObject* rewardGem = Node(e, "posStartGem", reward, {-80, 0}, {100, 100});
    AddImage(rewardGem, "art/ui/gem.svg");
    auto* gemLabel = AddText(Node(e, "txtGem", reward, {60, 4}, {200, 100}), "+ 10", 64, Color::Hex(kInk), 0);

    GameObject* video = MakeButton(e, "btnVideo", card, {0, -250}, {400, 150}, "art/ui/btn_orange.svg", "", 0,
                                   [win] { win->EventPlusGemVideo(); }, "x3");
    AddImage(Node(e, "icon", video, {-130, 6}, {80, 80}), "art/ui/icon_video.svg");
    GameObject* noThank = Node(e, "btnNoThank", card, {0, -430}, {400, 150});
    GameObject* next = MakeButton(e, "btnNextLevel", noThank, {0, 0}, {360, 140}, "art/ui/btn_green.svg", "", 0,
                                  [win] { win->EventNoThankWin(); }, "Next");
    GameObject* home = MakeButton(e, "btnHome", noThank, {0, 0}, {360, 140}, "art/ui/btn_blue.svg", "", 0,
                                  [ui] { ui->EventHome(); }, "Home");

    // The offer of a full bar's skin.
    GameObject* popup = Node(e, "popupGetSkin", p, {0, 20}, {kCanvasWidth, kCanvasHeight});
    AddImage(Node(e, "dim", popup, {0, 0}, {kCanvasWidth, kCanvasHeight}), "", Color::Hex(kInk, 0.5f))->raycastTarget = true;
    GameObject* offer = Node(e, "card", popup, {0, 0}, {760, 900});
    AddImage(offer, "art/ui/panel.svg");
    AddText(Node(e, "title", offer, {0, 340}, {640, 110}), "New skin!", 76, Color::Hex(kInk), 0);
    auto* offered = AddImage(Node(e, "imgGetProcess", offer, {0, 80}, {340, 340}), "");
    offered->preserveAspect = true;
    GameObject* get = MakeButton(e, "EventGetProcess", offer, {0, -170}, {400, 150}, "art/ui/btn_orange.svg", "", 0,
                                 [win] { win->EventGetProcess(); }, "Get it");
    AddImage(Node(e, "icon", get, {-140, 6}, {80, 80}), "art/ui/icon_video.svg");
    MakeButton(e, "EventNoThankProcessSkin", offer, {0, -330}, {320, 120}, "art/ui/btn_blue.svg", "", 0,
               [win] { win->EventNoThankProcessSkin(); }, "No thanks");
    popup->SetActive(false);

    win->btnNextLevel = next;
    win->btnHome = home;
    win->txtGem = gemLabel;
    win->posStartGem = rewardGem;
    win->btnVideo = video;
    win->imgProcess = fill;
    win->imgBlurProcess = blur;
    win->imgGetProcess = offered;
    win->txtProcess = percent;
    win->popupGetSkin = popup;
    win->btnNoThank = noThank;
    p->SetActive(false);
    return p;
}

// The lose screen: the card pops in; skip the level for a video, or try again.
GameObject* BuildLose(Engine& e, GameObject* canvas, UiManager* ui, MapManager* map) {
    GameObject* p = Node(e, "panelLose", canvas, {0, 0}, {kCanvasWidth, kCanvasHeight});
    auto* lose = p->AddComponent<PanelLose>();
    GameObject* card = ResultCard(e, p, "Oops!");
    AddImage(Node(e, "picture", card, {0, 250}, {340, 340}), "art/board/thorn.svg")->preserveAspect = true;
    AddText(Node(e, "message", card, {0, 20}, {660, 100}), "Try again", 56, Color::Hex(kInk), 0);
    GameObject* video = MakeButton(e, "btnVideo", card, {0, -160}, {400, 150}, "art/ui/btn_orange.svg", "", 0,
                                   [lose] { lose->EventSkipLevel(); }, "Skip");
    AddImage(Node(e, "icon", video, {-130, 6}, {80, 80}), "art/ui/icon_video.svg");
    MakeButton(e, "BtnReplayInGame", card, {0, -330}, {360, 140}, "art/ui/btn_green.svg", "", 0,
               [map] { map->BtnReplayInGame(); }, "Retry");
    MakeButton(e, "EventHome", card, {0, -480}, {300, 120}, "art/ui/btn_blue.svg", "", 0, [ui] { ui->EventHome(); },
               "Home");
    lose->btnVideo = video;
    lose->bgWin = card;
    p->SetActive(false);
    return p;
}

// ---------------------------------------------------------------- the shop

GameObject* BuildShop(Engine& e, GameObject* canvas, const DataShop& catalogue) {
    GameObject* p = Node(e, "panelShop", canvas, {0, 0}, {kCanvasWidth, kCanvasHeight});
    auto* shop = p->AddComponent<ShopManager>();
    shop->dataShop = catalogue;
    Ribbon(e, p, {0, 690}, {640, 160}, "Skins", 72);
    MakeButton(e, "CloseShop", p, {-440, 850}, {150, 150}, "art/ui/btn_round_red.svg", "art/ui/icon_close.svg", 0,
               [shop] { shop->CloseShop(); });

    GameObject* stage = Node(e, "stage", p, {0, 360}, {620, 440});
    AddImage(stage, "art/ui/panel.svg");
    auto* preview = AddImage(Node(e, "imgCharShop", stage, {0, 0}, {400, 400}), "");
    preview->preserveAspect = true;

    // The purchase area: with gems, or with videos one at a time.
    GameObject* buy = Node(e, "btnBuy", p, {0, 80}, {900, 160});
    GameObject* gemButton = MakeButton(e, "BuyWithGem", buy, {-210, 0}, {380, 150}, "art/ui/btn_green.svg", "", 0,
                                       [shop] { shop->BuyWithGem(); });
    AddImage(Node(e, "gem", gemButton, {-110, 6}, {90, 90}), "art/ui/gem.svg");
    auto* price = AddText(Node(e, "txtPriceShop", gemButton, {40, 8}, {220, 110}), "0", 60);
    GameObject* videoButton = MakeButton(e, "BuyWithVideo", buy, {210, 0}, {380, 150}, "art/ui/btn_orange.svg", "", 0,
                                         [shop] { shop->BuyWithVideo(); });
    AddImage(Node(e, "icon", videoButton, {-110, 6}, {90, 90}), "art/ui/icon_video.svg");
    auto* videos = AddText(Node(e, "txtVideoShop", videoButton, {40, 8}, {220, 110}), "0/0", 60);
    buy->SetActive(false);

    // Tiles, three to a row.
    GameObject* tiles = Node(e, "parentItem", p, {0, -420});
    shop->prfItemShop = Template{"ItemShop", [](GameObject& root) {
                                     Engine& en = root.engine();
                                     root.size = {220, 220};
                                     AddImage(&root, "art/ui/shop_tile.svg")->raycastTarget = true;
                                     auto* item = root.AddComponent<ItemShop>();
                                     root.AddComponent<Button>()->AddListener([item] { item->EnventSelect(); });
                                     auto* picture = AddImage(Node(en, "imgProduct", &root, {0, 12}, {170, 150}), "");
                                     picture->preserveAspect = true;
                                     GameObject* lock = Node(en, "iconLock", &root, {70, -70}, {70, 70});
                                     AddImage(lock, "art/ui/icon_lock.svg");
                                     item->imgProduct = picture;
                                     item->iconLock = lock;
                                     root.SetActive(false);  // shown by the shop once its fields are set
                                 }};
    shop->parentItem = tiles;
    auto* grid = tiles->AddComponent<GridLayout>();
    grid->columns = 3;
    grid->spacing = {250, 250};
    grid->first = {-250, 130};
    GameObject* border = Node(e, "boderSelect", p, {0, 0}, {220, 220});
    AddImage(border, "art/ui/shop_tile_selected_border.svg");
    shop->boderSelect = border;
    shop->imgCharShop = preview;
    shop->btnBuy = buy;
    shop->txtPriceShop = price;
    shop->txtVideoShop = videos;
    p->SetActive(false);
    return p;
}

// ---------------------------------------------------------------- the ad gateway

// Made once, before the scene "Game" loads; its keys come from the services file.
void MakeAdGateway(Engine& e, const nlohmann::json& services) {
    if (ManagerAds::ins) return;
    auto* ads = Node(e, "ManagerAds", nullptr)->AddComponent<ManagerAds>();
    if (!services.contains("ads")) return;
    const auto& a = services["ads"];
    ads->appKeyAndroid = a.value("appKeyAndroid", std::string());
    ads->appKeyIOS = a.value("appKeyIOS", std::string());
    ads->appKeyUnexpected = a.value("appKeyUnexpected", std::string("unexpected_platform"));
    ads->testKey = a.value("testKey", std::string());
    ads->enableTestMode = a.value("enableTestMode", false);
    ads->timeShowAds = a.value("timeShowAds", 60.0f);
}

// ---------------------------------------------------------------- loading

// The loading scene: a bar that grows for three seconds, then the scene "Game".
void BuildLoading(Engine& e, const GameSceneConfig& config) {
    GameObject* canvas = Node(e, "Canvas", nullptr, {0, 0}, {kCanvasWidth, kCanvasHeight});
    AddImage(Node(e, "Background", canvas, {0, 0}, {kCanvasWidth, kCanvasHeight}), "art/board/background.svg");
    AddText(Node(e, "title", canvas, {0, 300}, {900, 260}), "Wriggle", 190, Color::Hex(kWhite), 12);
    GameObject* bar = Node(e, "bar", canvas, {0, -300});
    GameObject* body = Node(e, "bodyLoading", bar, {-150, 0}, {60, 60});
    body->pivot = {0, 0.5f};  // grows to the right
    AddImage(body, "art/ui/loading_body.svg");
    GameObject* head = Node(e, "headLoading", bar, {-90, 0}, {120, 120});
    head->pivot = {0, 0.5f};  // its left edge rides on the body's right end
    AddImage(head, "art/ui/loading_head.svg");
    auto* loading = Node(e, "LoadingGame", nullptr)->AddComponent<LoadingGame>();
    loading->bodyLoading = body;
    loading->headLoading = head;
    // The ad gateway is made here, before the scene "Game" loads, and survives the load.
    MakeAdGateway(e, config.services);
    Node(e, "InitAnalytics", nullptr)->AddComponent<InitAnalytics>();
}

// ---------------------------------------------------------------- the layout

void BuildGame(Engine& e, const GameSceneConfig& config) {
    const SceneSettings& set = config.settings;
    const float cell = set.GetFloat("MapManager.sizeBrick", 128);

    // The profile is created first, so that it is loaded before anything else starts.
    Node(e, "InfoPlayer", nullptr)->AddComponent<InfoPlayer>();
    MakeAdGateway(e, config.services);

    GameObject* canvas = Node(e, "Canvas", nullptr, {0, 0}, {kCanvasWidth, kCanvasHeight});
    AddImage(Node(e, "Background", canvas, {0, 0}, {kCanvasWidth, kCanvasHeight}), "art/board/background.svg");

    // ---- gameplay screen
    GameObject* play = Node(e, "panelGamePlay", canvas, {0, 0}, {kCanvasWidth, kCanvasHeight});
    GameObject* area = Node(e, game_names::kBoardArea, play, {0, 150}, {1040, 1120});
    area->AddComponent<BoardSwipe>();
    GameObject* frame = Node(e, "BoardFrame", area);
    GameObject* boardRoot = Node(e, game_names::kBoardRoot, frame, {1600, 0});
    GameObject* hintParent = Node(e, "HintParent", frame, {1600, 0});
    GameObject* hint = Node(e, "imgItemHint", hintParent, {0, 0}, {cell, cell});
    AddImage(hint, "art/board/hint_arrow.svg");
    hint->SetActive(false);

    auto* mapComp = Node(e, "MapManager", nullptr)->AddComponent<MapManager>();
    auto* wormComp = Node(e, "WormManager", nullptr)->AddComponent<WormManager>();
    auto* ui = Node(e, "UiManager", nullptr)->AddComponent<UiManager>();
    GameObject* audioObj = Node(e, "AudioManager", nullptr);
    auto* audio = audioObj->AddComponent<AudioManager>();

    // Top bar: home and shop on the left, the level in the middle, gems on the right.
    GameObject* top = Node(e, "TopBar", play, {0, 850});
    MakeButton(e, "EventHome", top, {-440, 0}, {150, 150}, "art/ui/btn_round_blue.svg", "art/ui/icon_home.svg", 0,
               [ui] { ui->EventHome(); });
    MakeButton(e, "OpenShop", top, {-275, 0}, {150, 150}, "art/ui/btn_round_blue.svg", "art/ui/icon_shop.svg", 0,
               [mapComp] { mapComp->OpenShop(); });
    GameObject* levelLabel = Node(e, "txtLevelGame", top, {0, 0}, {360, 110});
    auto* levelText = AddText(levelLabel, "Level 1", 64);

    // Bottom: replay, the four directions, the hint video.
    GameObject* pad = Node(e, "Controls", play, {0, -610});  // clear of the banner
    const std::string arrow = "art/ui/icon_arrow.svg";
    const std::string key = "art/ui/btn_round_green.svg";
    MakeButton(e, "MoveUp", pad, {0, 135}, {160, 160}, key, arrow, 90, [wormComp] { wormComp->MoveUp(); });
    MakeButton(e, "MoveDown", pad, {0, -135}, {160, 160}, key, arrow, 270, [wormComp] { wormComp->MoveDown(); });
    MakeButton(e, "MoveLeft", pad, {-175, 0}, {160, 160}, key, arrow, 180, [wormComp] { wormComp->MoveLeft(); });
    MakeButton(e, "MoveRight", pad, {175, 0}, {160, 160}, key, arrow, 0, [wormComp] { wormComp->MoveRight(); });
    MakeButton(e, "BtnReplayInGame", pad, {-420, -60}, {150, 150}, "art/ui/btn_round_orange.svg",
               "art/ui/icon_replay.svg", 0, [mapComp] { mapComp->BtnReplayInGame(); });
    MakeButton(e, "EventHintGame", pad, {420, -60}, {150, 150}, "art/ui/btn_round_orange.svg", "art/ui/icon_hint.svg",
               0, [mapComp] { mapComp->EventHintGame(); });

    auto* view = play->AddComponent<BoardView>();
    view->frame = frame;
    view->levelLabel = levelText;
    view->areaCentre = {0, 0};
    view->areaSize = {area->size.x - 40, area->size.y - 40};

    // ---- the other screens of the roster (the full screens come with the screen flow)
    GameObject* home = Node(e, "panelHome", canvas, {0, 0}, {kCanvasWidth, kCanvasHeight});
    GameObject* title = Node(e, "titleHome", home, {0, 1150}, {900, 260});
    AddText(title, "Wriggle", 190, Color::Hex(kWhite), 12);
    GameObject* homeWorm = Node(e, "worm", home, {0, -40}, {460, 460});
    AddImage(homeWorm, "skins/default/preview.svg")->preserveAspect = true;
    auto* homeLabel = AddText(Node(e, "txtLevel", home, {0, -340}, {600, 110}), "Level 1", 72);
    auto* homePanel = home->AddComponent<PanelHome>();
    homePanel->worm = homeWorm;
    homePanel->txtLevel = homeLabel;
    MakeButton(e, "PlayNow", home, {0, -540}, {420, 164}, "art/ui/btn_green.svg", "", 0,
               [homePanel] { homePanel->PlayNow(); }, "Play");
    MakeButton(e, "OpenShop", home, {-275, 850}, {150, 150}, "art/ui/btn_round_blue.svg", "art/ui/icon_shop.svg", 0,
               [mapComp] { mapComp->OpenShop(); });
    GameObject* freeGems = MakeButton(e, "btnGetGem", home, {400, 700}, {150, 150}, "art/ui/btn_round_orange.svg",
                                      "art/ui/gem.svg", 0, [ui] { ui->GetGemVideo(); });
    AddImage(Node(e, "video", freeGems, {48, -48}, {64, 64}), "art/ui/icon_video.svg");
    ui->btnGetGem = freeGems;
    // Cross-promotion, when the services file names an address for the promo file.
    std::string promoUrl = config.services.value("promoUrl", std::string());
    if (!promoUrl.empty()) {
        GameObject* loaderObj = Node(e, "LoadCrossPromo", nullptr);
        loaderObj->AddComponent<LoadCrossPromo>()->UrlData = promoUrl;
        GameObject* promo = Node(e, "CrossPromo", home, {400, 520}, {160, 160});
        auto* tile = promo->AddComponent<ShowCrossPromo>();
        GameObject* shown = Node(e, "adCrossPromo", promo, {0, 0}, {150, 150});
        auto* icon = AddImage(shown, "art/ui/shop_tile.svg");
        icon->raycastTarget = true;
        shown->AddComponent<Button>()->AddListener([tile] { tile->EventClickCrossPromo(); });
        tile->adCrossPromo = shown;
        tile->imgIconGame = AddImage(Node(e, "icon", shown, {0, 0}, {120, 120}), "");
    }
    MakeButton(e, "OpenCloseSetting", home, {-440, 850}, {150, 150}, "art/ui/btn_round_blue.svg",
               "art/ui/icon_settings.svg", 0, [homePanel] { homePanel->OpenCloseSetting(); });
    // The settings popup: a card with the sound and music switches, closed (flat) at the start.
    GameObject* popup = Node(e, "setting", home, {0, -110}, {700, 560});
    AddImage(popup, "art/ui/panel.svg");
    popup->AddComponent<InputBlocker>();
    AddText(Node(e, "title", popup, {0, 180}, {600, 110}), "Settings", 72, Color::Hex(kInk), 0);
    GameObject* soundSwitch = MakeButton(e, "SettingSound", popup, {-140, -20}, {180, 180}, "art/ui/btn_round_green.svg",
                                         "art/ui/icon_sound.svg", 0, [audio] { audio->SettingSound(); });
    GameObject* musicSwitch = MakeButton(e, "SettingMusic", popup, {140, -20}, {180, 180}, "art/ui/btn_round_green.svg",
                                         "art/ui/icon_music.svg", 0, [audio] { audio->SettingMusic(); });
    GameObject* soundOff = Node(e, "SoundOff", soundSwitch, {0, 4}, {108, 108});
    AddImage(soundOff, "art/ui/icon_off.svg");
    GameObject* musicOff = Node(e, "MusicOff", musicSwitch, {0, 4}, {108, 108});
    AddImage(musicOff, "art/ui/icon_off.svg");
    MakeButton(e, "CloseSetting", popup, {0, -200}, {300, 116}, "art/ui/btn_red.svg", "", 0,
               [homePanel] { homePanel->OpenCloseSetting(); }, "Close");
    auto* settingGame = popup->AddComponent<SettingGame>();
    settingGame->offSound = soundOff;
    settingGame->offMusic = musicOff;
    popup->SetLocalScale(Vec3{1, 0, 1});
    homePanel->setting = popup;
    home->SetActive(!config.openOnBoard);  // the game opens on the home screen
    GameObject* select = Node(e, "panelSelectLevel", canvas, {0, 0}, {kCanvasWidth, kCanvasHeight});
    BuildLevelSelect(e, select, ui);
    MakeButton(e, "EventBtnPlay", home, {0, -735}, {360, 140}, "art/ui/btn_blue.svg", "", 0,
               [ui] { ui->EventBtnPlay(); }, "Levels");
    GameObject* win = BuildWin(e, canvas, ui, set);
    GameObject* lose = BuildLose(e, canvas, ui, mapComp);
    DataShop catalogue = DataShop::Load("skins/catalogue.json");
    GameObject* shop = BuildShop(e, canvas, catalogue);

    // ---- over every screen: the gem counter, and the gems that fly to it
    GameObject* gems = Node(e, "GemCounter", canvas, {330, 850}, {300, 100});
    AddImage(gems, "art/ui/counter_bg.svg");
    GameObject* gemIcon = Node(e, "gem", gems, {-105, 0}, {96, 96});
    AddImage(gemIcon, "art/ui/gem.svg");
    auto* gemText = AddText(Node(e, "txtGemGame", gems, {35, 2}, {190, 90}), "0", 56);
    gemText->hAlign = HAlign::Center;
    GameObject* lockMoney = Node(e, "lockMoney", canvas, {0, 0}, {kCanvasWidth, kCanvasHeight});
    lockMoney->AddComponent<InputBlocker>();
    lockMoney->SetActive(false);
    GameObject* parentMoney = Node(e, "parentMoney", canvas);
    const Vec2 burst[] = {{0, 150}, {130, 80}, {150, -60}, {60, -160}, {-80, -150}, {-160, -20}, {-120, 110}, {20, 20}};
    for (size_t i = 0; i < std::size(burst); ++i) {
        GameObject* gem = Node(e, "gem" + std::to_string(i), parentMoney, burst[i], {84, 84});
        AddImage(gem, "art/ui/gem.svg");
        gem->AddComponent<EfectMoney>()->target = gemIcon;
        gem->SetActive(false);
    }
    auto* money = Node(e, "EventAniMoney", nullptr)->AddComponent<EventAniMoney>();
    money->parentMoney = parentMoney;
    money->lockMoney = lockMoney;

    // ---- settings of the managers
    ui->panelHome = home;
    ui->panelGamePlay = play;
    ui->panelSelectLevel = select;
    ui->panelWin = win;
    ui->panelLose = lose;
    ui->panelShop = shop;
    ui->panelGame = {home, play, select, win, lose, shop};
    ui->titleHome = title;

    mapComp->GamePlay = boardRoot;
    mapComp->imgItemHint = hint;
    mapComp->txtGemGame = gemText;
    mapComp->txtDataMap = config.levelText;
    mapComp->sizeBrick = cell;
    mapComp->allLevel = set.GetInt("MapManager.allLevel", 10);
    mapComp->sprGround = SpriteCache::Load("art/board/ground_top.svg");
    mapComp->sprGroundKep = SpriteCache::Load("art/board/ground_fill.svg");
    mapComp->sprApple = SpriteCache::Load("art/board/apple.svg");
    mapComp->datashop = catalogue;
    mapComp->prfWall = CellTemplate("Wall", cell, "");
    mapComp->prfApple = CellTemplate("Apple", cell, "");
    mapComp->prfStone = CellTemplate("Stone", cell, "art/board/stone.svg", [](GameObject& o) { o.AddComponent<Stone>(); });
    mapComp->prfThorn = CellTemplate("Thorn", cell, "art/board/thorn.svg");
    mapComp->prfGear = CellTemplate("Gear", cell, "art/board/gear.svg", [](GameObject& o) { Spin(o, 6); });
    mapComp->prfFinish = CellTemplate("Exit", cell, "art/board/exit.svg", [cell](GameObject& o) {
        o.AddComponent<RectMask>();
        GameObject* swirl = o.engine().CreateObject("swirl", &o);
        swirl->size = {cell * 0.8f, cell * 0.8f};
        swirl->AddComponent<Image>()->sprite = SpriteCache::Load("art/board/exit_swirl.svg");
        Spin(*swirl, 3);
    });
    mapComp->prfHeadWorm = SegmentTemplate("Head", cell, true);
    mapComp->prfWorm = SegmentTemplate("Body", cell, false);

    wormComp->speedMove = set.GetFloat("WormManager.speedMove", 640);
    wormComp->sizePart = set.GetFloat("WormManager.sizePart", cell);

    auto* sound = Node(e, "audioSound", audioObj)->AddComponent<AudioSource>();
    auto* music = Node(e, "audioMusic", audioObj)->AddComponent<AudioSource>();
    audio->audioSound = sound;
    audio->audioMusic = music;
    audio->SoundOff = soundOff;
    audio->MusicOff = musicOff;
    for (const AudioClip& c : LoadSoundBank("sounds/music.json"))
        if (c->name == "music") music->clip = c;
    music->loop = true;
    music->playOnAwake = true;
    music->volume = 0.6f;
    for (const AudioClip& c : LoadSoundBank("sounds/effects.json")) {
        if (c->name == "click") audio->audioClipClick = c;
        else if (c->name == "move") audio->audioClipMove = c;
        else if (c->name == "drop") audio->audioClipWormDrop = c;
        else if (c->name == "eat") audio->audioClipEat = c;
        else if (c->name == "thorn") audio->audioClipThorn = c;
        else if (c->name == "finish") audio->audioClipFinish = c;
        else if (c->name == "win") audio->audioClipWin = c;
        else if (c->name == "lose") audio->audioClipLose = c;
        else if (c->name == "gem") audio->audioClipGem = c;
    }

    if (config.openOnBoard) Node(e, "GameStart", nullptr)->AddComponent<GameStart>();
    else play->SetActive(false);
}

}  // namespace

void RegisterGameScene(Engine& engine, const GameSceneConfig& config) {
    engine.RegisterScene("Game", [&config](Engine& e) { BuildGame(e, config); });
    engine.RegisterScene("Loading", [&config](Engine& e) { BuildLoading(e, config); });
}

// The loading scene: a bar that grows for three seconds, then the scene "Game"; and the ad
// gateway, which is made here and survives the load.
#include <nlohmann/json.hpp>

#include "app/game/game_scene.h"
#include "app/game/layout/screens.h"
#include "screens/loading_game.h"
#include "services/init_analytics.h"
#include "services/manager_ads.h"

using namespace platform;

namespace layout {

const nlohmann::json& Services(const GameSceneConfig& config) {
    static const nlohmann::json kNone = nlohmann::json::object();
    return config.services ? *config.services : kNone;
}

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

void BuildLoading(Engine& e, const GameSceneConfig& config) {
    GameObject* canvas = Node(e, "Canvas", nullptr, {0, 0}, kFullScreen);
    MakeImage(e, canvas, {.name = "Background", .size = kFullScreen, .sprite = art::kBackground});
    MakeLabel(e, canvas,
              {.name = "title",
               .pos = {0, 300},
               .size = {900, 260},
               .text = "Wriggle",
               .fontSize = 190,
               .style = LabelStyle::Title});
    // The worm grows from x -150 to a head at 450 (its own units); at 0.85 and shifted left, the
    // whole stretch, head included, stays centred inside the canvas.
    GameObject* bar = Node(e, "bar", canvas, {-180, -300});
    bar->SetLocalScale(Vec3{0.85f, 0.85f, 1});
    GameObject* body = Node(e, "bodyLoading", bar, {-150, 0}, {60, 60});
    body->pivot = {0, 0.5f};  // grows to the right
    AddImage(body, art::kLoadingBody);
    GameObject* head = Node(e, "headLoading", bar, {-90, 0}, {120, 120});
    head->pivot = {0, 0.5f};  // its left edge rides on the body's right end
    AddImage(head, art::kLoadingHead);
    auto* loading = Node(e, "LoadingGame", nullptr)->AddComponent<LoadingGame>();
    loading->bodyLoading = body;
    loading->headLoading = head;
    MakeAdGateway(e, Services(config));
    Node(e, "InitAnalytics", nullptr)->AddComponent<InitAnalytics>();
}

}  // namespace layout

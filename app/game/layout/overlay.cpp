// Over every screen: the gem counter, the overlay that holds presses while gems fly, the gems,
// and the notice that progress could not be saved.
#include "app/game/layout/screens.h"
#include "platform/store/prefs.h"
#include "screens/event_ani_money.h"
#include "screens/result_skip.h"

using namespace platform;

namespace layout {

namespace {

// Shows the notice for a few seconds the first time the store fails to save. The store keeps
// trying with every change; the player is told once, so that a full disk does not nag.
class SaveNotice : public Component {
  public:
    static constexpr float kShownSeconds = 4;
    GameObject* notice = nullptr;

    void Update() override {
        if (PrefStore::Current().TakeFailureNotice()) {
            notice->SetActive(true);
            left_ = kShownSeconds;
        }
        if (left_ <= 0) return;
        // Real time: the notice goes even while the game's time stands still.
        left_ -= engine().clock.unscaledDeltaTime;
        if (left_ <= 0) notice->SetActive(false);
    }

  private:
    float left_ = 0;
};

}  // namespace

Text* BuildGemOverlay(Engine& e, GameObject* canvas) {
    GameObject* gems = Node(e, "GemCounter", canvas, {330, 850}, {300, 100});
    AddImage(gems, art::kCounter);
    GameObject* gemIcon =
        &MakeImage(e, gems, {.name = "gem", .pos = {-105, 0}, .size = {96, 96}, .sprite = art::kGem})
             ->gameObject();
    Text* gemText = MakeLabel(
        e, gems, {.name = "txtGemGame", .pos = {35, 2}, .size = {190, 90}, .text = "0", .fontSize = 56});
    gemText->hAlign = HAlign::Center;

    GameObject* lockMoney = Node(e, "lockMoney", canvas, {0, 0}, kFullScreen);
    lockMoney->AddComponent<InputBlocker>();
    lockMoney->SetActive(false);
    GameObject* parentMoney = Node(e, "parentMoney", canvas);
    const Vec2 burst[] = {{0, 150},    {130, 80},   {150, -60},  {60, -160},
                          {-80, -150}, {-160, -20}, {-120, 110}, {20, 20}};
    for (size_t i = 0; i < std::size(burst); ++i) {
        GameObject* gem =
            &MakeImage(
                 e, parentMoney,
                 {.name = "gem" + std::to_string(i), .pos = burst[i], .size = {84, 84}, .sprite = art::kGem})
                 ->gameObject();
        gem->AddComponent<EfectMoney>()->target = gemIcon;
        gem->SetActive(false);
    }
    auto* money = Node(e, "EventAniMoney", nullptr)->AddComponent<EventAniMoney>();
    money->parentMoney = parentMoney;
    money->lockMoney = lockMoney;

    GameObject* notice = Node(e, "SaveNotice", canvas, {0, 600}, {640, 90});
    AddImage(notice, nullptr, Color::Hex(kInk, 0.85f));
    MakeLabel(
        e, notice,
        {.name = "txtSaveNotice", .size = {620, 80}, .text = "Progress could not be saved", .fontSize = 40});
    notice->SetActive(false);
    Node(e, "SaveNoticeWatch", nullptr)->AddComponent<SaveNotice>()->notice = notice;
    return gemText;
}

void AddSkipCover(Engine& e, GameObject* parent) {
    Node(e, "skipResult", parent, {0, 0}, kFullScreen)->AddComponent<SkipPress>();
}

void BuildResultSkip(Engine& e, GameObject* canvas, GameObject* boardUndo) {
    GameObject* keys = Node(e, "skipResultKeys", canvas, {0, 0}, kFullScreen);
    keys->AddComponent<KeyBindings>()->Bind({Key::Z, Key::Backspace}, boardUndo);
    keys->SetActive(false);
    auto* skip = Node(e, "ResultSkip", nullptr)->AddComponent<ResultSkip>();
    skip->keyCover = keys;
}

}  // namespace layout

// The screen switch: exactly one panel of the roster is shown at a time.
#pragma once

#include <vector>

#include "platform/core/object.h"

class UiManager : public platform::Component {
  public:
    static UiManager* instance;

    std::vector<platform::Ref<platform::GameObject>> panelGame;  // the roster
    platform::Ref<platform::GameObject> panelHome, panelGamePlay, panelSelectLevel, panelWin, panelLose,
        panelShop;
    platform::Ref<platform::GameObject> titleHome;
    platform::Ref<platform::GameObject> btnGetGem;  // the free-gems button; the gems fly from it
    platform::Vec2 posFirstTitleHome{};
    bool isFirstTitle = false;
    float timeDelay = 0;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Goes home: the board is cleared, the hint guide switched off, the title dropped in again.
    void EventHome();
    // Opens level selection; the board is cleared.
    void EventBtnPlay();
    // Thirty gems for a watched video, paid when they have flown from the button.
    void GetGemVideo();
    // The title drops in (after a second the first time since the start), then pulses.
    void ShowTitleHome();

    // Shows the given panel and hides every other member of the roster.
    void LoadPanel(platform::GameObject* panel);
    // The panel of the roster now shown, or nullptr.
    platform::GameObject* ShownPanel() const;
    // How many screen changes there have been (every LoadPanel counts, also of the panel shown).
    int PanelChanges() const { return panelChanges_; }

  private:
    int panelChanges_ = 0;
};

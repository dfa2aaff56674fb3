// The screen switch: exactly one panel of the roster is shown at a time.
#pragma once

#include <vector>

#include "platform/core/object.h"

class UiManager : public platform::Component {
public:
    static UiManager* instance;

    std::vector<platform::Ref<platform::GameObject>> panelGame;  // the roster
    platform::Ref<platform::GameObject> panelHome, panelGamePlay, panelSelectLevel, panelWin, panelLose, panelShop;

    void Awake() override;
    void OnDestroy() override;

    // Shows the given panel and hides every other member of the roster.
    void LoadPanel(platform::GameObject* panel);
    // The panel of the roster now shown, or nullptr.
    platform::GameObject* ShownPanel() const;
};

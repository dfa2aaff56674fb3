// The screen switch.
#include "screens/ui_manager.h"

UiManager* UiManager::instance = nullptr;

void UiManager::Awake() { instance = this; }

void UiManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void UiManager::LoadPanel(platform::GameObject* panel) {
    for (auto& p : panelGame)
        if (auto* o = p.get()) o->SetActive(o == panel);
}

platform::GameObject* UiManager::ShownPanel() const {
    for (auto& p : panelGame)
        if (auto* o = p.get(); o && o->ActiveSelf()) return o;
    return nullptr;
}

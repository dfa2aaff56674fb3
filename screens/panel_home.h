// The home screen: the level label, the play control and the worm that crawls off when it is
// pressed.
#pragma once

#include "platform/core/object.h"
#include "platform/ui/ui.h"

class PanelHome : public platform::Component {
public:
    PanelHome();

    platform::Ref<platform::Text> txtLevel;
    platform::Ref<platform::GameObject> worm;

    void Start() override;
    void OnEnable() override;

    // Plays the current level once the worm has crawled off.
    void PlayNow();
    void DelayTextLevel();
};

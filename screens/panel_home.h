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
    platform::Ref<platform::GameObject> setting;  // the settings popup: closed at vertical scale 0
    bool isOpenSetting = false;
    // Shown from a press of Play until the board is built: the screen's other controls (levels,
    // shop, settings, free gems, promotion) and Play itself take no press during the crawl.
    platform::Ref<platform::GameObject> lockPlay;
    // The daily puzzle's button: today's date, and a mark once today's level is solved; and the
    // calendar of past days.
    platform::Ref<platform::Text> txtDaily;
    platform::Ref<platform::GameObject> markDaily;
    platform::Ref<platform::GameObject> calendar;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // Opens or closes the settings popup; leaving the screen closes it.
    void OpenCloseSetting();

    // Plays the current level once the worm has crawled off.
    void PlayNow();
    void DelayTextLevel();
    // Plays today's daily level, or opens the calendar when there is none today.
    void EventDaily();
    void EventOpenCalendar();
    void ShowDaily();
};

// The settings popup's component: it holds the two off markers and does nothing of its own.
class SettingGame : public platform::Component {
  public:
    platform::Ref<platform::GameObject> offSound, offMusic;
};

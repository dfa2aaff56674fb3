// The win screen: the level's gem reward (three times for a video), an interstitial, and the
// skin-progress bar that offers a skin for a video once it is full.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/time/routine.h"
#include "platform/ui/ui.h"

class PanelWin : public platform::Component {
  public:
    platform::Ref<platform::GameObject> btnNextLevel, btnHome;
    int plusGem = 0;  // set from assets/settings.json
    platform::Ref<platform::Text> txtGem;
    platform::Ref<platform::GameObject> posStartGem;
    platform::Ref<platform::GameObject> btnVideo;
    platform::Ref<platform::Image> imgProcess, imgBlurProcess, imgGetProcess;
    float valueOneProcess = 0;  // set from assets/settings.json
    platform::Ref<platform::Text> txtProcess;
    platform::Ref<platform::GameObject> popupGetSkin;
    platform::Ref<platform::GameObject> btnNoThank;
    // The level won and its moves, the level's shortest solution, the mark of a match.
    platform::Ref<platform::Text> txtResult, txtShortest;
    platform::Ref<platform::GameObject> imgBest;
    platform::Ref<platform::GameObject> popupAllDone;  // after the bonus level: every level done
    // A daily board's card shows the streak in place of what only a level's win has (the skin
    // progress), and the day's reward only when it pays.
    std::vector<platform::Ref<platform::GameObject>> levelOnly;
    platform::Ref<platform::Text> txtStreak;
    platform::Ref<platform::GameObject> reward;

    void OnEnable() override;

    void EventPlusGemVideo();
    void EventNoThankWin();
    // The home button after the last offered level: the plain reward the card shows flies and is
    // paid, then the game goes home.
    void EventHomeWin();
    void EventGetProcess();
    void EventNoThankProcessSkin();
    void EventCloseAllDone();

    int SelectSkinProcess();
    int ResetSkinSelectedProcess();

  private:
    platform::Routine RunProcess();
    void ShowResult();
    // The gem flight, then the payment, then the next level (or home).
    void CollectGems(int amount, bool thenHome = false);
};

// The lose screen: pops its card in and offers to skip the level for a video.
class PanelLose : public platform::Component {
  public:
    platform::Ref<platform::GameObject> btnVideo;
    platform::Ref<platform::GameObject> bgWin;
    platform::Ref<platform::GameObject> btnUndo;  // shown while a move can be taken back

    void OnEnable() override;
    void EventSkipLevel();
    // Back to the board as it stood before the fatal move; the lose screen goes.
    void EventUndo();
};

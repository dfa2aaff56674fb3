// The social service: initialisation with a hide-game callback, and app activation reports.
// The desktop game uses LocalSocial, which initialises at once and never hides the game.
#pragma once

#include <functional>

namespace platform {

class Social {
  public:
    virtual ~Social() = default;
    virtual bool IsInitialized() const = 0;
    // initDone runs when initialisation has finished; hideGame(isGameShown) when the service hides
    // or shows the game. Both arrive on the main thread.
    virtual void Init(std::function<void()> initDone, std::function<void(bool isGameShown)> hideGame) = 0;
    virtual void ActivateApp() = 0;

    // The service in use (platform/services); a local one when none is installed.
    static Social& Current();
};

class LocalSocial : public Social {
  public:
    bool IsInitialized() const override { return initialized; }
    void Init(std::function<void()> initDone, std::function<void(bool)> hideGame) override;
    void ActivateApp() override { ++activations; }
    // For tests and a desktop session: what the service was asked, and a way to hide the game.
    bool initialized = false;
    bool failInit = false;
    int activations = 0;
    int inits = 0;
    std::function<void(bool)> hideCallback;
};

}  // namespace platform

// The device: the app's own package identifier, internet reachability, opening a link, and
// whether the app may fill the screen on the player's word (a browser page; a desktop window has F11).
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class Reachability { NotReachable, ViaCarrierNetwork, ViaLocalNetwork };

class Device {
  public:
    virtual ~Device() = default;
    virtual std::string PackageId() const = 0;
    virtual Reachability InternetReachability() const = 0;
    // Hands the link, unchanged, to the desktop's opener (no shell reads it).
    virtual void OpenLink(const std::string& url) = 0;
    // True while a control of the app's own may take it to full screen: a browser page that the
    // browser lets fill the screen and that does not already. Asked every frame; cheap.
    virtual bool FullScreenOffered() const { return false; }
    // Asks for full screen; called from a press, as browsers allow it only then.
    virtual void EnterFullScreen() {}

    // The device in use (platform/services); a scripted one when none is installed.
    static Device& Current();
};

// The machine the app runs on. The desktop: reachable when a network interface other than loopback
// is up; links go to the desktop's opener. A browser page (platform/web/web_device.cpp): reachable
// while the browser says it is online; links open in a new tab, http and https only.
class LocalDevice : public Device {
  public:
    explicit LocalDevice(std::string packageId) : packageId_(std::move(packageId)) {}
    // Openers that have not ended yet are reaped if they have ended now; none is waited for.
    ~LocalDevice() override;
    std::string PackageId() const override { return packageId_; }
    Reachability InternetReachability() const override;
    // Starts the desktop's opener (a process of its own, not a thread) and reaps those started
    // before that have ended.
    void OpenLink(const std::string& url) override;
#ifdef __EMSCRIPTEN__
    bool FullScreenOffered() const override;
    void EnterFullScreen() override;
#endif

  private:
    void ReapOpeners();
    std::string packageId_;
    std::vector<int> openers_;  // process ids of openers not reaped yet
};

class ScriptedDevice : public Device {
  public:
    std::string PackageId() const override { return packageId; }
    Reachability InternetReachability() const override { return reachability; }
    void OpenLink(const std::string& url) override { links.push_back(url); }
    bool FullScreenOffered() const override { return fullScreenOffered; }
    void EnterFullScreen() override { ++fullScreenRequests; }
    std::string packageId = "com.wriggle.game";
    Reachability reachability = Reachability::ViaLocalNetwork;
    std::vector<std::string> links;
    bool fullScreenOffered = false;
    int fullScreenRequests = 0;
};

}  // namespace platform

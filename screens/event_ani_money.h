// The gem reward animation: gems spring out from a point and fly to the gem counter; the caller's
// reward is paid in its callback when the flight is over.
#pragma once

#include <deque>
#include <functional>

#include "platform/core/object.h"

class EventAniMoney : public platform::Component {
  public:
    EventAniMoney();
    static EventAniMoney* instance;

    platform::Ref<platform::GameObject> parentMoney;  // its children are the gems
    platform::Ref<platform::GameObject> lockMoney;    // takes all input while shown
    std::function<void(bool)> callbackAniMoney;       // the latest flight's callback

    void Start() override;
    void OnDestroy() override;

    // Returns at once; the callback gets true 1.6 s later.
    void RunAniMoney(platform::Vec3 posStart, std::function<void(bool)> callback);
    void DelayCallBack();

  private:
    std::deque<std::function<void(bool)>> flights_;  // callbacks of the flights under way, oldest first
};

// One flying gem: each time it is shown it bursts to its laid-out place, then flies to the target.
class EfectMoney : public platform::Component {
  public:
    platform::Ref<platform::GameObject> target;
    platform::Vec3 posFrist{};

    void Awake() override;
    void OnEnable() override;
};

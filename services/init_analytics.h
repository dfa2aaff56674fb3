// Starts the analytics and social services when it is created; the social service may pause the
// game (time scale 0) while it hides it.
#pragma once

#include "platform/core/object.h"

class InitAnalytics : public platform::Component {
  public:
    void Awake() override;

  private:
    void InitAnalyticsService();
    void InitSocial();
    static void InitCallback();
    static void OnHideGame(bool isGameShown);
};

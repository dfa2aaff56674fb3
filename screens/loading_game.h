// The loading bar: grows for three seconds, then loads the scene "Game".
#pragma once

#include "platform/core/object.h"

class LoadingGame : public platform::Component {
  public:
    platform::Ref<platform::GameObject> bodyLoading, headLoading;
    void Start() override;
};

// Analytics and social start-up.
#include "services/init_analytics.h"

#include "platform/analytics/analytics.h"
#include "platform/core/engine.h"
#include "platform/log/log.h"
#include "platform/social/social.h"

using namespace platform;

void InitAnalytics::Awake() {
    InitAnalyticsService();
    InitSocial();
}

void InitAnalytics::InitAnalyticsService() {
    Analytics* service = &Analytics::Current();
    // The continuation runs on a worker thread: it touches nothing but the collection switch and
    // the log, both safe there.
    service->CheckAndFixDependencies([service](DependencyStatus status) {
        service->SetCollectionEnabled(true);
        if (status != DependencyStatus::Available)
            Log::Error(std::string("Could not resolve all analytics dependencies: ") +
                       DependencyStatusName(status));
    });
}

void InitAnalytics::InitSocial() {
    Social& social = Social::Current();
    if (social.IsInitialized()) {
        social.ActivateApp();
        return;
    }
    // The social service keeps its callbacks for the whole run, while this component goes with
    // the loading scene: they hold nothing of it.
    social.Init(&InitAnalytics::InitCallback, &InitAnalytics::OnHideGame);
}

void InitAnalytics::InitCallback() {
    Social& social = Social::Current();
    if (social.IsInitialized())
        social.ActivateApp();
    else
        Log::Write("Failed to initialize the social service");
}

void InitAnalytics::OnHideGame(bool isGameShown) {
    if (Engine* e = Engine::CurrentOrNull()) e->clock.timeScale = isGameShown ? 1.0f : 0.0f;
}

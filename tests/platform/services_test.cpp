// The services table: what a scope installs, what it puts back, and what nobody installed reads.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ads/ads.h"
#include "platform/analytics/analytics.h"
#include "platform/attribution/attribution.h"
#include "platform/audio/audio.h"
#include "platform/device/device.h"
#include "platform/services/services.h"
#include "platform/social/social.h"
#include "platform/store/prefs.h"

using namespace platform;

namespace {

// Everything of the table as it reads now, for comparing before and after.
struct Reading {
    // Each initializer reads the table when a Reading is made, so a default-constructed one is a
    // snapshot, while a braced list replaces the reads and gives an expected value. Installed() is
    // used because Current() ends the process when there is no store.
    PrefStore* prefs = PrefStore::Installed();
    Analytics* analytics = &Analytics::Current();
    Attribution* attribution = &Attribution::Current();
    AdService* ads = AdService::Current();
    Device* device = &Device::Current();
    Social* social = &Social::Current();
    AudioBackend* audio = Audio::Backend();
    // Compares addresses, so two readings are equal only if they name the same objects, whatever
    // state those hold.
    bool operator==(const Reading&) const = default;
};

class SilentBackend : public AudioBackend {
  public:
    void Play(AudioSource&) override {}
    void Stop(AudioSource&) override {}
    void Apply(AudioSource&) override {}
    bool IsPlaying(const AudioSource&) const override { return false; }
};

TEST(Services, NothingInstalledReadsTheStandIns) {
    Reading r;
    EXPECT_EQ(r.ads, nullptr);
    EXPECT_EQ(r.audio, nullptr);
    EXPECT_NE(dynamic_cast<RecordingAnalytics*>(r.analytics), nullptr);
    EXPECT_NE(dynamic_cast<RecordingAttribution*>(r.attribution), nullptr);
    EXPECT_NE(dynamic_cast<ScriptedDevice*>(r.device), nullptr);
    EXPECT_NE(dynamic_cast<LocalSocial*>(r.social), nullptr);
    // Installed() reports a missing store as null, while Current() dies. The death check runs in a
    // child process, so the test itself goes on.
    EXPECT_EQ(r.prefs, nullptr);
    // No store in memory stands in for a missing one: progress would be lost without a word.
    EXPECT_DEATH(PrefStore::Current(), "no preference store is installed");
}

TEST(Services, AScopeInstallsWhatItIsGivenAndAnExceptionPutsEverythingBack) {
    Reading before;
    PrefStore prefs;
    RecordingAnalytics analytics;
    RecordingAttribution attribution;
    ScriptedAds ads;
    ScriptedDevice device;
    LocalSocial social;
    SilentBackend audio;
    try {
        // The entries go by position, in the order Reading lists them. The scope lives inside the
        // try block, so unwinding destroys it before the handler is entered and the last check
        // sees the table after it.
        ServiceScope all({&prefs, &analytics, &attribution, &ads, &device, &social, &audio});
        Reading r;
        EXPECT_EQ(r, (Reading{&prefs, &analytics, &attribution, &ads, &device, &social, &audio}));
        throw std::runtime_error("the app leaves");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Reading(), before);
}

TEST(Services, ScopesOfDifferentEntriesEndInAnyOrderAndANestedOneRestoresTheOuter) {
    Reading before;
    RecordingAnalytics outer, inner;
    ScriptedDevice device;
    // Held by pointer so that reset() can end the scopes in an order that block scoping would not
    // allow.
    auto analyticsScope = std::make_unique<ServiceScope>(Services{.analytics = &outer});
    auto deviceScope = std::make_unique<ServiceScope>(Services{.device = &device});
    {
        ServiceScope nested({.analytics = &inner});
        EXPECT_EQ(&Analytics::Current(), &inner);
        EXPECT_EQ(&Device::Current(), &device) << "an entry a scope was not given stays";
    }
    EXPECT_EQ(&Analytics::Current(), &outer);
    analyticsScope.reset();  // ends before the scope that started after it
    EXPECT_EQ(&Device::Current(), &device);
    deviceScope.reset();
    EXPECT_EQ(Reading(), before);
}

TEST(Services, AudioThatOpensLateOrFailsIsSetOnItsScope) {
    SilentBackend audio;
    {
        ServiceScope out({});
        EXPECT_EQ(Audio::Backend(), nullptr);
        out.SetAudio(&audio);
        EXPECT_EQ(Audio::Backend(), &audio);
        out.SetAudio(nullptr);  // the device failed to open
        EXPECT_EQ(Audio::Backend(), nullptr);
        // Set again so that a backend is in place when the block ends. Otherwise the last check
        // would read null even if the scope restored nothing.
        out.SetAudio(&audio);
    }
    EXPECT_EQ(Audio::Backend(), nullptr);
}

}  // namespace

// The services table, and the one reader of each service.
#include "platform/services/services.h"

#include <cstdio>
#include <cstdlib>

#include "platform/ads/ads.h"
#include "platform/analytics/analytics.h"
#include "platform/attribution/attribution.h"
#include "platform/audio/audio.h"
#include "platform/device/device.h"
#include "platform/social/social.h"
#include "platform/store/prefs.h"

namespace platform {

namespace {

// Every reader below consults this table at the moment it is called. Scopes copy pointers into it
// and later put the earlier ones back, so it owns nothing and an installed service must outlive
// its scope.
Services g_installed;

// Calls fn(entry of the installed table, entry of a, entry of b, its bit) for every entry, so that
// installing and restoring treat them all alike.
template <class Fn>
void ForEachEntry(const Services& a, Services& b, Fn fn) {
    fn(g_installed.prefs, a.prefs, b.prefs, 1u << 0);
    fn(g_installed.analytics, a.analytics, b.analytics, 1u << 1);
    fn(g_installed.attribution, a.attribution, b.attribution, 1u << 2);
    fn(g_installed.ads, a.ads, b.ads, 1u << 3);
    fn(g_installed.device, a.device, b.device, 1u << 4);
    fn(g_installed.social, a.social, b.social, 1u << 5);
    fn(g_installed.audio, a.audio, b.audio, 1u << 6);
}
// Must equal the bit given to the audio entry in ForEachEntry, because the destructor finds what
// SetAudio did through that bit.
constexpr unsigned kAudioBit = 1u << 6;

}  // namespace

const Services& Services::Installed() {
    return g_installed;
}

ServiceScope::ServiceScope(const Services& entries) {
    ForEachEntry(entries, previous_, [this](auto& table, auto given, auto& before, unsigned bit) {
        if (!given) return;
        before = table;
        table = given;
        installed_ |= bit;
    });
}

ServiceScope::~ServiceScope() {
    Services unused;
    ForEachEntry(previous_, unused, [this](auto& table, auto before, auto&, unsigned bit) {
        // Tests the bit and not the pointer, since what was there before may itself be nullptr and
        // must come back as such.
        if (installed_ & bit) table = before;
    });
}

void ServiceScope::SetAudio(AudioBackend* audio) {
    // Only the first change saves the earlier output: with A in the table, SetAudio(B) and then
    // SetAudio(nullptr) still restores A, not B. Unlike in the constructor, nullptr counts as
    // installed here.
    if (!(installed_ & kAudioBit)) previous_.audio = g_installed.audio;
    installed_ |= kAudioBit;
    g_installed.audio = audio;
}

// ---------------------------------------------------------------- the readers

PrefStore& PrefStore::Current() {
    // No store in memory stands in: the player's progress would be lost without a word. A program
    // that reads the store before installing one is wired wrongly, and stops saying so.
    if (!g_installed.prefs) {
        std::fputs("wriggle: no preference store is installed (platform::Services::prefs)\n", stderr);
        std::abort();
    }
    return *g_installed.prefs;
}

PrefStore* PrefStore::Installed() {
    return g_installed.prefs;
}

Analytics& Analytics::Current() {
    static RecordingAnalytics recording;
    return g_installed.analytics ? *g_installed.analytics : recording;
}

Attribution& Attribution::Current() {
    static RecordingAttribution recording;
    return g_installed.attribution ? *g_installed.attribution : recording;
}

AdService* AdService::Current() {
    return g_installed.ads;
}

Device& Device::Current() {
    static ScriptedDevice scripted;
    return g_installed.device ? *g_installed.device : scripted;
}

Social& Social::Current() {
    static LocalSocial local;
    return g_installed.social ? *g_installed.social : local;
}

AudioBackend* Audio::Backend() {
    return g_installed.audio;
}

}  // namespace platform

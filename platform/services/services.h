// The platform services the game reaches, in one table: preference store, analytics,
// attribution, ad service, device, social service and audio output.
//
// A program (or a test) installs its services with a ServiceScope; each service's Current()
// reads the table. What an entry nobody installed gives is said once, here:
//   PrefStore::Current()    none: the program stops, naming the missing store
//   Analytics::Current()    a recording service
//   Attribution::Current()  a recording service
//   Device::Current()       a scripted device (reachable, package "com.wriggle.game")
//   Social::Current()       a local social service
//   AdService::Current()    nullptr: no ads
//   Audio::Backend()        nullptr: silence
#pragma once

namespace platform {

class PrefStore;
class Analytics;
class Attribution;
class AdService;
class Device;
class Social;
class AudioBackend;

struct Services {
    PrefStore* prefs = nullptr;
    Analytics* analytics = nullptr;
    Attribution* attribution = nullptr;
    AdService* ads = nullptr;
    Device* device = nullptr;
    Social* social = nullptr;
    AudioBackend* audio = nullptr;

    // The entries installed now (nullptr where none is).
    static const Services& Installed();
};

// Installs the entries it is given, leaving the others as they are, for as long as it lives.
// When it goes, also by an exception, each entry it installed reads again what it read before,
// so nothing points at a service that is gone. Scopes that install the same entry must end in
// the reverse order of their start; scopes of different entries may end in any order.
class ServiceScope {
  public:
    explicit ServiceScope(const Services& entries);
    ~ServiceScope();
    ServiceScope(const ServiceScope&) = delete;
    ServiceScope& operator=(const ServiceScope&) = delete;

    // Changes the audio output of this scope (a device that opens late, or fails to open).
    void SetAudio(AudioBackend* audio);

  private:
    unsigned installed_ = 0;  // a bit for each entry this scope installed
    Services previous_;       // what those entries read before
};

}  // namespace platform

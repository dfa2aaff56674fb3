// The analytics service: events with or without named parameters.
//
// The desktop game uses FileAnalytics (one JSON line per event, appended to a file in the data
// folder); tests use RecordingAnalytics.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "platform/log/append_file.h"

namespace platform {

using AnalyticsValue = std::variant<std::string, double>;
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

struct AnalyticsEvent {
    std::string name;
    AnalyticsParams params;
};

// The outcome of the service's check of its dependencies; the first value means all is there.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailableOther
};
const char* DependencyStatusName(DependencyStatus s);

class Analytics {
  public:
    virtual ~Analytics() { WaitForCheck(); }
    virtual void LogEvent(const std::string& name, const AnalyticsParams& params) = 0;
    void LogEvent(const std::string& name) { LogEvent(name, {}); }
    // Safe from any thread: the dependency check's continuation runs on a worker thread.
    virtual void SetCollectionEnabled(bool enabled) { collectionEnabled_ = enabled; }
    bool CollectionEnabled() const { return collectionEnabled_; }
    // Checks (and fixes) the service's dependencies in the background; the continuation runs on
    // a worker thread with the status (in a browser page, which has one thread, before this returns).
    // The default finds everything available.
    virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> continuation);
    // Waits for a pending check (tests, shutdown).
    void WaitForCheck();

    // The service in use (platform/services); a recording one when none is installed.
    static Analytics& Current();

    DependencyStatus checkResult = DependencyStatus::Available;

  protected:
    std::atomic<bool> collectionEnabled_{true};
    std::thread check_;
};

class RecordingAnalytics : public Analytics {
  public:
    void LogEvent(const std::string& name, const AnalyticsParams& params) override;
    std::vector<AnalyticsEvent> events;
    std::vector<AnalyticsEvent> Take();
    size_t limit = 0;  // when set, only the newest this many are kept
};

// Appends {"time": ..., "name": ..., "params": {...}} lines to a file.
class FileAnalytics : public Analytics {
  public:
    explicit FileAnalytics(std::string path) : file_(std::move(path)) { recent.limit = kRecentEvents; }
    void LogEvent(const std::string& name, const AnalyticsParams& params) override;
    // Every event is also recorded here (the newest kRecentEvents), for the scripted runner's dumps.
    static constexpr size_t kRecentEvents = 1000;
    RecordingAnalytics recent;

  private:
    AppendFile file_;
};

}  // namespace platform

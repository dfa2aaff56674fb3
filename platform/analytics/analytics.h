// The analytics service: events with or without named parameters.
//
// The desktop game uses FileAnalytics (one JSON line per event, appended to a file in the data
// folder); tests use RecordingAnalytics.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

using AnalyticsValue = std::variant<std::string, double>;
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

struct AnalyticsEvent {
    std::string name;
    AnalyticsParams params;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void LogEvent(const std::string& name, const AnalyticsParams& params) = 0;
    void LogEvent(const std::string& name) { LogEvent(name, {}); }
    virtual void SetCollectionEnabled(bool enabled) { collectionEnabled_ = enabled; }
    bool CollectionEnabled() const { return collectionEnabled_; }

    // The service in use; a recording one until the app sets another.
    static Analytics& Current();
    static void SetCurrent(Analytics* service);

protected:
    bool collectionEnabled_ = true;
};

class RecordingAnalytics : public Analytics {
public:
    void LogEvent(const std::string& name, const AnalyticsParams& params) override;
    std::vector<AnalyticsEvent> events;
    std::vector<AnalyticsEvent> Take();
};

// Appends {"time": ..., "name": ..., "params": {...}} lines to a file.
class FileAnalytics : public Analytics {
public:
    explicit FileAnalytics(std::string path) : path_(std::move(path)) {}
    void LogEvent(const std::string& name, const AnalyticsParams& params) override;
    // Every event is also recorded here, for the scripted runner's dumps.
    RecordingAnalytics recent;

private:
    std::string path_;
};

}  // namespace platform

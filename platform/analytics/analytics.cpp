// Analytics services: the recording one and the one that appends JSON lines to a file.
#include "platform/analytics/analytics.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/log/log.h"

namespace platform {

const char* DependencyStatusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    // Reached only by a value outside the enum, so the result is never null.
    return "?";
}

void Analytics::CheckAndFixDependencies(std::function<void(DependencyStatus)> continuation) {
    // Assigning to a std::thread that is still joinable ends the program, so an earlier check is
    // joined first. For that reason the continuation must not call this itself: it would wait for
    // its own thread.
    WaitForCheck();
    // Copied here so that the worker never reads checkResult, which the owner may change
    // meanwhile.
    DependencyStatus status = checkResult;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    // A browser page has one thread: the continuation runs now.
    if (continuation) continuation(status);
#else
    check_ = std::thread([status, continuation = std::move(continuation)] {
        if (continuation) continuation(status);
    });
#endif
}

void Analytics::WaitForCheck() {
    // Not joinable when no check was started or it was already joined, so repeated calls are
    // harmless.
    if (check_.joinable()) check_.join();
}

void RecordingAnalytics::LogEvent(const std::string& name, const AnalyticsParams& params) {
    events.push_back({name, params});
    // One event in, at most one out: with a limit of 1000, the 1001st drops the oldest. A limit of
    // 0 keeps everything.
    if (limit > 0 && events.size() > limit) events.erase(events.begin());
}

std::vector<AnalyticsEvent> RecordingAnalytics::Take() {
    auto out = std::move(events);
    events.clear();
    return out;
}

void FileAnalytics::LogEvent(const std::string& name, const AnalyticsParams& params) {
    // Comes before the collection check, so recent fills even while collection is off and nothing
    // is written.
    recent.LogEvent(name, params);
    if (!collectionEnabled_) return;
    // An explicit object, so that an event without parameters is written with {} rather than null.
    // If a name occurs twice, the last value wins.
    nlohmann::json p = nlohmann::json::object();
    for (auto& [k, v] : params) {
        if (std::holds_alternative<std::string>(v))
            p[k] = std::get<std::string>(v);
        else
            p[k] = std::get<double>(v);
    }
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    nlohmann::json line = {{"time", now}, {"name", name}, {"params", p}};
    // dump() without an indent stays on one line, which keeps one event per line. A failed append
    // is logged and the event is not tried again.
    if (!file_.Append(line.dump())) Log::Write("analytics: cannot append to " + file_.Path());
}

}  // namespace platform

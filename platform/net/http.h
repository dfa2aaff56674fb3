// HTTP GET of text and images, with a timeout and a size cap: libcurl on a bounded pool of worker
// threads on the desktop, the browser's fetch in a page. The result is read on the main thread once it is
// done (a timed routine awaits it between frames).
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/picture.h"
#include "platform/time/routine.h"

namespace platform {

enum class HttpResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

struct HttpResponse {
    std::atomic<bool> done{false};
    HttpResult result = HttpResult::InProgress;
    long status = 0;
    std::string body;
    std::string error;
    // Asked for with HttpOptions::picture: the body decoded whole, or why it could not be.
    std::optional<DecodedPicture> picture;
    std::string pictureError;
};

struct HttpOptions {
    long timeoutSeconds = 10;
    size_t maxBytes = 8 << 20;
    // Set: a successful body is decoded as a picture within these limits, on the worker thread.
    std::optional<PictureLimits> picture = std::nullopt;
};

// Starts a GET; only http and https addresses are fetched, and redirects are not followed.
// Success is a complete 2xx body within the size cap; a body cut off at the cap is a
// data-processing error, any other answer (a 3xx redirect, 400 or more) a protocol error.
std::shared_ptr<HttpResponse> HttpGet(const std::string& url, HttpOptions options = {});
// At quit: requests in progress are aborted within a second, those still waiting end without being
// sent (each done, with a connection error), and the workers are joined. A request made while it
// runs is refused the same way; one made after it starts the pool again.
void StopHttp();
// Awaitable in a timed routine: resumes at the first frame after the request is done.
inline WaitCondition WaitFor(const std::shared_ptr<HttpResponse>& response) {
    auto r = response;
    return WaitCondition{[r] { return r->done.load(); }};
}

}  // namespace platform

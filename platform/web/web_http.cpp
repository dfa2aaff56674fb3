// GET requests through the browser's fetch. The page has one thread: the request runs in the
// browser and its answer arrives between frames, where the awaiting routine finds it done.
#include <emscripten.h>

#include <map>
#include <memory>

#include "platform/net/http.h"

namespace platform {

namespace {
std::map<int, std::shared_ptr<HttpResponse>> g_pending;
int g_next = 0;

enum FetchOutcome { kAnswered = 0, kFailed = 1, kTooLarge = 2, kTimedOut = 3 };

bool HttpAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}
}  // namespace

}  // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE void wriggle_fetch_done(int id, int status, const char* body, int size,
                                                        int outcome) {
    using namespace platform;
    auto it = g_pending.find(id);
    if (it == g_pending.end()) return;
    std::shared_ptr<HttpResponse> r = std::move(it->second);
    g_pending.erase(it);
    r->status = status;
    if (outcome == kTooLarge) {
        r->result = HttpResult::DataProcessingError;
        r->error = "response larger than the cap";
    } else if (outcome == kTimedOut) {
        r->result = HttpResult::ConnectionError;
        r->error = "the request timed out";
    } else if (outcome != kAnswered) {
        r->result = HttpResult::ConnectionError;
        r->error = "the request failed (no connection, or refused by the browser)";
    } else if (status < 200 || status >= 300) {
        r->result = HttpResult::ProtocolError;
        r->error = "HTTP/1.1 " + std::to_string(status);
    } else {
        r->body.assign(body, static_cast<size_t>(size));
        r->result = HttpResult::Success;
    }
    r->done = true;
}

// No cookies or credentials go with a request; redirects are not followed: the browser answers
// one as an opaque redirect (status 0), reported here as 302, a protocol error like any 3xx.
// The body below is JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(void, wriggle_fetch_start, (int id, const char* url, int timeoutMs, double maxBytes), {
    const done = (status, bytes, outcome) => {
        const n = bytes ? bytes.length : 0;
        const p = _malloc(n || 1);
        if (n) HEAPU8.set(bytes, p);
        _wriggle_fetch_done(id, status, p, n, outcome);
        _free(p);
    };
    const abort = new AbortController();
    let timedOut = false;
    const timer = setTimeout(() => { timedOut = true; abort.abort(); }, timeoutMs);
    fetch(UTF8ToString(url), {signal: abort.signal, credentials: 'omit', redirect: 'manual'})
        .then(r => r.type === 'opaqueredirect' ? (clearTimeout(timer), done(302, null, 0)) : r.arrayBuffer().then(b => {
            clearTimeout(timer);
            if (b.byteLength > maxBytes) done(r.status, null, 2);
            else done(r.status, new Uint8Array(b), 0);
        }))
        .catch(() => { clearTimeout(timer); done(0, null, timedOut ? 3 : 1); });
});
// clang-format on

namespace platform {

// The page's fetches belong to the page: nothing to stop or join.
void StopHttp() {}

std::shared_ptr<HttpResponse> HttpGet(const std::string& url, HttpOptions options) {
    auto r = std::make_shared<HttpResponse>();
    if (!HttpAddress(url)) {
        r->result = HttpResult::ConnectionError;
        r->error = "only http and https addresses are fetched: \"" + url + "\"";
        r->done = true;
        return r;
    }
    int id = ++g_next;
    g_pending[id] = r;
    wriggle_fetch_start(id, url.c_str(), static_cast<int>(options.timeoutSeconds * 1000),
                        static_cast<double>(options.maxBytes));
    return r;
}

}  // namespace platform

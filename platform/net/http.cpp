// GET requests with libcurl, one worker thread each.
#include "platform/net/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <thread>
#include <type_traits>

namespace platform {

namespace {

// The libcurl functions used, from the library the first request's thread loads: linked to the
// game, libcurl and the TLS and authentication libraries it brings were some 10 ms of every start.
struct Curl {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    std::string error;  // why there is none
};

const Curl& LoadCurl() {
    static const Curl curl = [] {
        Curl c;
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            c.error = std::string("libcurl cannot be loaded: ") + (why ? why : "?");
            return c;
        }
        auto bind = [&](auto& f, const char* name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(lib, name));
            if (!f && c.error.empty()) c.error = std::string("libcurl has no ") + name;
        };
        bind(c.global_init, "curl_global_init");
        bind(c.easy_init, "curl_easy_init");
        bind(c.easy_setopt, "curl_easy_setopt");
        bind(c.easy_perform, "curl_easy_perform");
        bind(c.easy_getinfo, "curl_easy_getinfo");
        bind(c.easy_cleanup, "curl_easy_cleanup");
        bind(c.easy_strerror, "curl_easy_strerror");
        if (c.error.empty() && c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            c.error = "libcurl cannot start";
        return c;
    }();
    return curl;
}

struct Sink {
    std::string* body;
    size_t cap;
    bool overflow = false;
};

size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    if (sink->body->size() + n > sink->cap) {
        sink->overflow = true;
        return 0;  // aborts the transfer
    }
    sink->body->append(data, n);
    return n;
}

void Fetch(std::shared_ptr<HttpResponse> r, std::string url, HttpOptions o) {
    const Curl& c = LoadCurl();
    if (!c.error.empty()) {
        r->result = HttpResult::ConnectionError;
        r->error = c.error;
        r->done = true;
        return;
    }
    CURL* curl = c.easy_init();
    if (!curl) {
        r->result = HttpResult::ConnectionError;
        r->error = "cannot start a request";
        r->done = true;
        return;
    }
    Sink sink{&r->body, o.maxBytes};
    char errbuf[CURL_ERROR_SIZE] = {0};
    c.easy_setopt(curl, CURLOPT_URL, url.c_str());
    c.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed: a 3xx answer is a protocol error like any answer but content.
    c.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    c.easy_setopt(curl, CURLOPT_TIMEOUT, o.timeoutSeconds);
    c.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(curl, CURLOPT_WRITEFUNCTION, Write);
    c.easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    c.easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    CURLcode code = c.easy_perform(curl);
    c.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r->status);
    c.easy_cleanup(curl);
    if (sink.overflow) {
        r->result = HttpResult::DataProcessingError;
        r->error = "response larger than " + std::to_string(o.maxBytes) + " bytes";
    } else if (code != CURLE_OK) {
        r->result = HttpResult::ConnectionError;
        r->error = errbuf[0] ? errbuf : c.easy_strerror(code);
    } else if (r->status < 200 || r->status >= 300) {
        // 400 and more, a redirect (3xx), and any other answer that is not content
        r->result = HttpResult::ProtocolError;
        r->error = "HTTP/1.1 " + std::to_string(r->status);
    } else {
        r->result = HttpResult::Success;
        if (o.picture) {
            std::string why;
            r->picture = DecodePicture(r->body, *o.picture, &why);
            if (!r->picture) r->pictureError = why;
            EndPictureThread();  // this thread ends now
        }
    }
    r->done = true;
}
}  // namespace

std::shared_ptr<HttpResponse> HttpGet(const std::string& url, HttpOptions options) {
    auto r = std::make_shared<HttpResponse>();
    std::thread(Fetch, r, url, options).detach();
    return r;
}

}  // namespace platform

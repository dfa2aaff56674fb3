// GET requests with libcurl, one worker thread each.
#include "platform/net/http.h"

#include <curl/curl.h>

#include <mutex>
#include <thread>

namespace platform {

namespace {
std::once_flag g_curlInit;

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
    CURL* curl = curl_easy_init();
    if (!curl) {
        r->result = HttpResult::ConnectionError;
        r->error = "cannot start a request";
        r->done = true;
        return;
    }
    Sink sink{&r->body, o.maxBytes};
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, o.timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r->status);
    curl_easy_cleanup(curl);
    if (sink.overflow) {
        r->result = HttpResult::DataProcessingError;
        r->error = "response larger than " + std::to_string(o.maxBytes) + " bytes";
    } else if (code != CURLE_OK) {
        r->result = HttpResult::ConnectionError;
        r->error = errbuf[0] ? errbuf : curl_easy_strerror(code);
    } else if (r->status < 200 || r->status >= 300) {
        // 400 and more, and also an answer that is neither content nor a redirect that was followed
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
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto r = std::make_shared<HttpResponse>();
    std::thread(Fetch, r, url, options).detach();
    return r;
}

}  // namespace platform

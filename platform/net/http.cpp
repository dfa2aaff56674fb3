// GET requests with libcurl on a bounded pool of worker threads, stopped and joined at quit.
#include "platform/net/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace platform {

namespace {

// The libcurl functions used, from the library the first request's thread loads: linked to the
// game, libcurl and the TLS and authentication libraries it brings were some 10 ms of every start.
struct Curl {
    // decltype takes each signature from curl's header without calling the function or needing it
    // at link time.
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    // Empty means that every function was found and curl's global start succeeded; Fetch checks
    // this before using any pointer.
    std::string error;  // why there is none
};

const Curl& LoadCurl() {
    // A local static is built once, and requests that arrive meanwhile wait for it. A failure is
    // kept too: later requests get the same error without another attempt.
    static const Curl curl = [] {
        Curl c;
        // The library is never closed, so the pointers stay valid until the process ends.
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            c.error = std::string("libcurl cannot be loaded: ") + (why ? why : "?");
            return c;
        }
        auto bind = [&](auto& f, const char* name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(lib, name));
            // Only the first missing function is named; the later ones do not overwrite it.
            if (!f && c.error.empty()) c.error = std::string("libcurl has no ") + name;
        };
        bind(c.global_init, "curl_global_init");
        bind(c.easy_init, "curl_easy_init");
        bind(c.easy_setopt, "curl_easy_setopt");
        bind(c.easy_perform, "curl_easy_perform");
        bind(c.easy_getinfo, "curl_easy_getinfo");
        bind(c.easy_cleanup, "curl_easy_cleanup");
        bind(c.easy_strerror, "curl_easy_strerror");
        // The empty error is tested first, because global_init may be null when a function was
        // missing.
        if (c.error.empty() && c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            c.error = "libcurl cannot start";
        return c;
    }();
    return curl;
}

// What Write needs to collect one response. It lives on Fetch's stack, which is enough because
// easy_perform returns only when the transfer is over.
struct Sink {
    std::string* body;
    size_t cap;
    bool overflow = false;
};

// Set at quit: a transfer in progress is aborted at its next progress call (at least once a second,
// and at once while data flows), and requests still queued end without being sent.
std::atomic<bool> g_stopping{false};

int Progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return g_stopping.load() ? 1 : 0;  // nonzero aborts the transfer
}

// Curl calls this for each piece of the body as it arrives. A piece that would pass the cap is
// refused whole: with a cap of 100 and 90 bytes held, 20 more leave the body at 90 and set
// overflow.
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

// Returns whether a picture was decoded on this thread (its SDL state is freed when the thread ends).
bool Fetch(const std::shared_ptr<HttpResponse>& r, const std::string& url, const HttpOptions& o) {
    if (g_stopping) {
        r->result = HttpResult::ConnectionError;
        r->error = "the game is quitting";
        r->done = true;
        return false;
    }
    const Curl& c = LoadCurl();
    if (!c.error.empty()) {
        r->result = HttpResult::ConnectionError;
        r->error = c.error;
        r->done = true;
        return false;
    }
    CURL* curl = c.easy_init();
    if (!curl) {
        r->result = HttpResult::ConnectionError;
        r->error = "cannot start a request";
        r->done = true;
        return false;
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
    c.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    c.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    CURLcode code = c.easy_perform(curl);
    c.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r->status);
    c.easy_cleanup(curl);
    bool decoded = false;
    if (g_stopping) {
        r->result = HttpResult::ConnectionError;
        r->error = "the game is quitting";
    } else if (sink.overflow) {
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
            decoded = true;
        }
    }
    r->done = true;
    return decoded;
}

// At most kWorkers requests run at once; the others wait in order. A worker is started for a
// request when fewer are running, takes requests while there are any and then ends (so that the
// TLS libraries' per-thread state goes with it, as with a thread per request); StopHttp and later
// requests join the workers that have ended.
class Pool {
  public:
    static constexpr size_t kWorkers = 4;

    void Add(std::shared_ptr<HttpResponse> r, std::string url, HttpOptions o) {
        if (g_stopping) {
            Fetch(r, url, o);  // refused at once: nothing starts after the quit
            return;
        }
        std::vector<std::thread> ended;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back({std::move(r), std::move(url), std::move(o)});
            if (running_ < kWorkers) {
                ++running_;
                workers_.emplace_back([this] { Work(); });
            }
            ended = TakeEnded();
        }
        for (std::thread& t : ended) t.join();
    }

    void Stop() {
        g_stopping = true;
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            workers.swap(workers_);
            ended_.clear();
        }
        for (std::thread& t : workers) t.join();
        // What was queued and never taken ends as a refused request.
        std::lock_guard<std::mutex> lock(mutex_);
        for (Job& j : queue_) Fetch(j.response, j.url, j.options);
        queue_.clear();
        // Everything has ended: a request after this one (a test's) starts the pool again.
        g_stopping = false;
    }

    ~Pool() { Stop(); }

  private:
    struct Job {
        std::shared_ptr<HttpResponse> response;
        std::string url;
        HttpOptions options;
    };

    void Work() {
        bool decoded = false;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!queue_.empty()) {
            Job job = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            decoded |= Fetch(job.response, job.url, job.options);
            lock.lock();
        }
        --running_;
        ended_.push_back(std::this_thread::get_id());
        lock.unlock();
        if (decoded) EndPictureThread();
    }

    // The workers that have said they end, out of workers_ (under the lock), to be joined.
    std::vector<std::thread> TakeEnded() {
        std::vector<std::thread> out;
        for (std::thread::id id : ended_)
            for (auto it = workers_.begin(); it != workers_.end(); ++it)
                if (it->get_id() == id) {
                    out.push_back(std::move(*it));
                    workers_.erase(it);
                    break;
                }
        ended_.clear();
        return out;
    }

    std::mutex mutex_;
    std::deque<Job> queue_;
    std::vector<std::thread> workers_;
    std::vector<std::thread::id> ended_;
    size_t running_ = 0;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

}  // namespace

std::shared_ptr<HttpResponse> HttpGet(const std::string& url, HttpOptions options) {
    auto r = std::make_shared<HttpResponse>();
    ThePool().Add(r, url, std::move(options));
    return r;
}

void StopHttp() {
    ThePool().Stop();
}

}  // namespace platform

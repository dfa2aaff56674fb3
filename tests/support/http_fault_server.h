// An HTTP server on loopback for tests, which answers each path as it is told: a plain answer, or
// one of the ways a server misbehaves (a slow drip, no answer at all, a body cut short, a reset
// connection, a redirect anywhere). Each connection is served on a thread of its own, so that a
// stalled answer holds up no other; the server stops every one of them when it goes.
//
// Also here: pictures to serve, real or broken (a PNG of any size, one whose header claims a huge
// size, one damaged inside).
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fault {

struct Answer {
    enum class Kind { Body, SlowDrip, NoAnswer, Truncated, Reset, Redirect };
    Kind kind = Kind::Body;
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    std::string location;  // Redirect: where to
    size_t sentBytes = 0;  // Truncated: how much of the body goes out before the connection closes
    size_t dripBytes = 1;  // SlowDrip: this many bytes ...
    int dripMillis = 50;   // ... every this many milliseconds
};

Answer Body(int status, std::string body, std::string contentType = "application/octet-stream");
// The whole body, a few bytes at a time; Content-Length says the full size.
Answer SlowDrip(std::string body, size_t bytes, int millis);
// Reads the request and says nothing until the server stops.
Answer NoAnswer();
// Content-Length says the full body; the connection closes after sentBytes of it.
Answer Truncated(std::string body, size_t sentBytes);
// Reads the request and resets the connection.
Answer Reset();
Answer Redirect(std::string location, int status = 302);

class HttpFaultServer {
  public:
    HttpFaultServer();  // listens on 127.0.0.1 at a free port
    ~HttpFaultServer();
    HttpFaultServer(const HttpFaultServer&) = delete;
    HttpFaultServer& operator=(const HttpFaultServer&) = delete;

    // A path nobody set answers 404.
    void Set(const std::string& path, Answer answer);
    void Set(const std::string& path, int status, std::string body) {
        Set(path, Body(status, std::move(body)));
    }
    std::string Url(const std::string& path) const;
    int Requests() const { return requests_; }
    int RequestsFor(const std::string& path) const;

  private:
    void Accept();
    void Serve(int connection);

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    mutable std::mutex m_;
    std::map<std::string, Answer> answers_;
    std::map<std::string, int> requestsFor_;
    std::vector<int> open_;  // connections being served
    std::vector<std::thread> servers_;
    std::thread acceptor_;
};

// A real PNG of w x h pixels (uncompressed pixel data, so its size is known: about 4·w·h bytes).
std::string PngPicture(int width, int height);
// A PNG whose header claims w x h pixels, with almost no pixel data behind it.
std::string PngClaiming(int width, int height);
// The picture with bytes inside its pixel data changed: it starts like the picture, and fails to
// decode.
std::string Damaged(std::string png);

}  // namespace fault

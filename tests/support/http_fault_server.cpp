// The loopback fault server and the pictures it serves.
#include "tests/support/http_fault_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>

namespace fault {

// Scripts how a loopback HTTP server answers each path, and builds the PNG bytes for it to serve.
// The first functions fill in an Answer, Set stores it by path, and an accepting thread gives
// every connection its own thread, which reads one request, copies the matching Answer and plays
// it out. The mutex guards the answers, the per-path counts and the list of open connections,
// while an atomic stop flag ends the waits. The picture functions assemble PNG chunks by hand and
// share no state with the server.
Answer Body(int status, std::string body, std::string contentType) {
    Answer a;
    a.status = status;
    a.body = std::move(body);
    a.contentType = std::move(contentType);
    return a;
}

Answer SlowDrip(std::string body, size_t bytes, int millis) {
    Answer a = Body(200, std::move(body));
    a.kind = Answer::Kind::SlowDrip;
    // At least one byte a step, or the sending loop in Serve would never advance.
    a.dripBytes = std::max<size_t>(1, bytes);
    a.dripMillis = millis;
    return a;
}

Answer NoAnswer() {
    Answer a;
    a.kind = Answer::Kind::NoAnswer;
    return a;
}

Answer Truncated(std::string body, size_t sentBytes) {
    Answer a = Body(200, std::move(body));
    a.kind = Answer::Kind::Truncated;
    // Clamped to the body, so asking for more than there is sends all of it.
    a.sentBytes = std::min(sentBytes, a.body.size());
    return a;
}

Answer Reset() {
    Answer a;
    a.kind = Answer::Kind::Reset;
    return a;
}

Answer Redirect(std::string location, int status) {
    Answer a;
    a.kind = Answer::Kind::Redirect;
    a.status = status;
    a.location = std::move(location);
    return a;
}

// ---------------------------------------------------------------- the server

HttpFaultServer::HttpFaultServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays zero from the initialiser, so the system picks a free one and getsockname
    // reads it back for Url.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 64);
    // Started last, once the socket is listening and the port is known.
    acceptor_ = std::thread([this] { Accept(); });
}

HttpFaultServer::~HttpFaultServer() {
    stop_ = true;
    // On Linux this wakes the acceptor out of a blocked accept. The descriptor is closed after the
    // join, so its number cannot be reused while accept may still be using it.
    shutdown(fd_, SHUT_RDWR);
    acceptor_.join();
    close(fd_);
    {
        std::lock_guard<std::mutex> l(m_);
        for (int c : open_) shutdown(c, SHUT_RDWR);  // wakes a server that waits to read or write
    }
    // The lock must be released by now, because each Serve takes it once more before it ends. With
    // the acceptor already joined, no thread can be added to the list during this loop.
    for (auto& t : servers_) t.join();
}

void HttpFaultServer::Set(const std::string& path, Answer answer) {
    std::lock_guard<std::mutex> l(m_);
    answers_[path] = std::move(answer);
}

std::string HttpFaultServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int HttpFaultServer::RequestsFor(const std::string& path) const {
    std::lock_guard<std::mutex> l(m_);
    // Looks up without inserting, so asking about a path that was never requested gives 0 and
    // leaves the map alone.
    auto it = requestsFor_.find(path);
    return it == requestsFor_.end() ? 0 : it->second;
}

void HttpFaultServer::Accept() {
    while (!stop_) {
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::lock_guard<std::mutex> l(m_);
        // A connection that arrives during shutdown is dropped here. One that passes this check is
        // listed before the acceptor ends, so the destructor finds it.
        if (stop_) {
            close(c);
            return;
        }
        open_.push_back(c);
        servers_.emplace_back([this, c] { Serve(c); });
    }
}

namespace {

bool SendAll(int c, const char* data, size_t n) {
    while (n > 0) {
        // send may take part of the data, hence the loop. Without MSG_NOSIGNAL, a client that
        // hangs up early would raise SIGPIPE and could kill the whole test process.
        ssize_t sent = send(c, data, n, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

// Any extra header must bring its own line ending.
std::string Head(int status, size_t length, const std::string& type, const std::string& extra = {}) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(length) + "\r\n" + extra + "Connection: close\r\n\r\n";
}

}  // namespace

void HttpFaultServer::Serve(int c) {
    std::string request;
    std::array<char, 4096> buf;
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        ssize_t n = recv(c, buf.data(), buf.size(), 0);
        if (n <= 0) break;
        request.append(buf.data(), static_cast<size_t>(n));
    }
    // The path lies between the first two spaces: in "GET /a.png HTTP/1.1" start is 4 and the next
    // space is at 10, giving "/a.png". A query string stays part of it.
    size_t start = request.find(' ') == std::string::npos ? 0 : request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);
    ++requests_;
    Answer a = Body(404, "not here", "text/plain");
    {
        std::lock_guard<std::mutex> l(m_);
        ++requestsFor_[path];
        // Copied under the lock, so a slow answer is sent without holding it and a later Set
        // affects later requests.
        if (answers_.count(path)) a = answers_[path];
    }
    switch (a.kind) {
        case Answer::Kind::Body: {
            std::string out = Head(a.status, a.body.size(), a.contentType) + a.body;
            SendAll(c, out.data(), out.size());
            break;
        }
        case Answer::Kind::SlowDrip: {
            std::string head = Head(a.status, a.body.size(), a.contentType);
            if (!SendAll(c, head.data(), head.size())) break;
            // Ten bytes dripped by 4 go out as 4, 4 and 2. The stop flag is checked between
            // pieces, so shutdown waits for one pause at most.
            for (size_t at = 0; at < a.body.size() && !stop_; at += a.dripBytes) {
                if (!SendAll(c, a.body.data() + at, std::min(a.dripBytes, a.body.size() - at))) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(a.dripMillis));
            }
            break;
        }
        case Answer::Kind::NoAnswer:
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            break;
        case Answer::Kind::Truncated: {
            std::string out = Head(a.status, a.body.size(), a.contentType) + a.body.substr(0, a.sentBytes);
            SendAll(c, out.data(), out.size());
            break;
        }
        case Answer::Kind::Reset: {
            linger l{1, 0};  // closing with no linger sends a reset
            setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            break;
        }
        case Answer::Kind::Redirect: {
            std::string out = Head(a.status, 0, "text/plain", "Location: " + a.location + "\r\n");
            SendAll(c, out.data(), out.size());
            break;
        }
    }
    std::lock_guard<std::mutex> l(m_);
    // Unlisted before closing, under the same lock, so the destructor never shuts down a number
    // the system has since given to something else.
    open_.erase(std::remove(open_.begin(), open_.end(), c), open_.end());
    close(c);
}

// ---------------------------------------------------------------- pictures

namespace {

uint32_t Crc(const std::string& bytes) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // Builds the table for the bit-reflected CRC-32 that PNG uses, one byte value at a
            // time.
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void Be32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

void Chunk(std::string& png, const char* type, const std::string& data) {
    // The length counts the data alone, whereas the checksum below covers the type and the data.
    Be32(png, static_cast<uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    png += typed;
    Be32(png, Crc(typed));
}

// zlib's stored (uncompressed) form: a header, blocks of up to 65535 bytes, the Adler-32 sum.
std::string Stored(const std::string& raw) {
    std::string z = "\x78\x01";
    size_t at = 0;
    do {
        // 70000 bytes become a block of 65535 with flag 0, then one of 4465 with flag 1. Empty
        // input still gets one final block, as the loop body runs first.
        size_t n = std::min<size_t>(65535, raw.size() - at);
        bool last = at + n == raw.size();
        z.push_back(static_cast<char>(last ? 1 : 0));
        z.push_back(static_cast<char>(n & 0xFF));
        z.push_back(static_cast<char>(n >> 8));
        // The length is repeated with its bits inverted: 4465 is 0x1171, written 71 11 8E EE.
        z.push_back(static_cast<char>(~n & 0xFF));
        z.push_back(static_cast<char>((~n >> 8) & 0xFF));
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char ch : raw) {
        // Both sums stay below 65521, so each fits its 16-bit half of the result.
        a = (a + ch) % 65521;
        b = (b + a) % 65521;
    }
    Be32(z, b << 16 | a);
    return z;
}

std::string Png(int width, int height, const std::string& pixels) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    Be32(header, static_cast<uint32_t>(width));
    Be32(header, static_cast<uint32_t>(height));
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", Stored(pixels));
    Chunk(png, "IEND", "");
    return png;
}

}  // namespace

std::string PngPicture(int width, int height) {
    std::string raw;
    raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * 4));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter on this row
        // The colour values wrap at 256: column 7 gives 280, stored as 24.
        for (int x = 0; x < width; ++x)
            raw += {static_cast<char>(x * 40), static_cast<char>(y * 40), '\x60', '\xff'};
    }
    return Png(width, height, raw);
}

std::string PngClaiming(int width, int height) {
    // The chunks and checksums are well formed; just the amount of data disagrees with the header.
    // 1000 x 1000 would need 4001000 bytes, not 64.
    return Png(width, height, std::string(64, '\0'));
}

std::string Damaged(std::string png) {
    // Inside the pixel data (after the signature, the header chunk and the data chunk's head):
    // its checksum no longer matches.
    for (size_t i = 45; i < png.size() - 20 && i < 60; ++i) png[i] = static_cast<char>(png[i] ^ 0x5A);
    return png;
}

}  // namespace fault

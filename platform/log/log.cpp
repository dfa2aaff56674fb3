// The log's sinks: stderr, a file, and the capture that tests read.
#include "platform/log/log.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/log/append_file.h"

namespace platform {

namespace {
std::mutex g_mutex;  // the analytics check's continuation may write from a worker thread
AppendFile g_file;   // no path: no file
bool g_echo = true;
// The capture keeps the newest lines only: a windowed session that nobody drains stays small.
std::deque<std::string> g_lines;
}  // namespace

static void Emit(std::string line) {
    for (char& ch : line)
        if (ch == '\n' || ch == '\r') ch = ' ';
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_echo) std::fprintf(stderr, "%s\n", line.c_str());
    g_file.Append(line);
    g_lines.push_back(std::move(line));
    if (g_lines.size() > Log::kCapturedLines) g_lines.pop_front();
}

void Log::Write(const std::string& message) {
    Emit(message);
}
void Log::Error(const std::string& message) {
    Emit("error: " + message);
}

void Log::SetFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_file = AppendFile(path);
}

void Log::SetEcho(bool toStderr) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_echo = toStderr;
}

std::vector<std::string> Log::TakeLines() {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<std::string> out(std::make_move_iterator(g_lines.begin()),
                                 std::make_move_iterator(g_lines.end()));
    g_lines.clear();
    return out;
}

}  // namespace platform

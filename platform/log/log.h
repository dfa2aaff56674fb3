// The log: one line per message, to stderr and to a file in the data folder. Tests capture lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

class Log {
  public:
    // Writes one line. Line breaks inside the message are turned into spaces.
    static void Write(const std::string& message);
    static void Error(const std::string& message);  // the same, marked as an error
    // Appends to this file from now on (empty: no file).
    static void SetFile(const std::string& path);
    static void SetEcho(bool toStderr);
    // Lines written since the last take; only the newest kCapturedLines are kept.
    static std::vector<std::string> TakeLines();
    static constexpr size_t kCapturedLines = 2000;
};

}  // namespace platform

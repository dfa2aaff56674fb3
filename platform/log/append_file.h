// A file that lines are appended to and that never grows past a bound: when the next line would
// take it past maxBytes, the file becomes NAME.1 (replacing the one before) and a new one starts.
// The game's logs of what it did (the log, analytics and attribution records) use it, so that
// years of play keep at most two bounded files each.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

namespace platform {

class AppendFile {
  public:
    static constexpr size_t kMaxBytes = 1 << 20;

    explicit AppendFile(std::string path = {}, size_t maxBytes = kMaxBytes);
    // Appends line and a line break; false when the file cannot be written.
    bool Append(const std::string& line);
    const std::string& Path() const { return path_; }

  private:
    bool Open();
    std::string path_;
    size_t maxBytes_;
    size_t size_ = 0;  // bytes in the file as it stands
    std::ofstream out_;
};

}  // namespace platform

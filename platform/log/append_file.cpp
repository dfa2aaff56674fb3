// Appending lines to a bounded file.
#include "platform/log/append_file.h"

#include <filesystem>

namespace platform {

namespace fs = std::filesystem;

AppendFile::AppendFile(std::string path, size_t maxBytes) : path_(std::move(path)), maxBytes_(maxBytes) {}

bool AppendFile::Open() {
    std::error_code ec;
    auto size = fs::file_size(path_, ec);
    size_ = ec ? 0 : static_cast<size_t>(size);
    out_.clear();
    out_.open(path_, std::ios::app | std::ios::binary);
    return out_.is_open();
}

bool AppendFile::Append(const std::string& line) {
    if (path_.empty()) return false;
    if (!out_.is_open() && !Open()) return false;
    if (size_ > 0 && size_ + line.size() + 1 > maxBytes_) {
        out_.close();
        std::error_code ec;
        fs::rename(path_, path_ + ".1", ec);
        if (ec) fs::remove(path_, ec);  // it cannot be kept: start again rather than grow
        if (!Open()) return false;
    }
    out_ << line << '\n';
    out_.flush();
    if (!out_) {
        out_.close();  // opened again, and measured again, by the next line
        return false;
    }
    size_ += line.size() + 1;
    return true;
}

}  // namespace platform

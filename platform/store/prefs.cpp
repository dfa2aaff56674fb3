// The file-backed preference store.
#include "platform/store/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/log/log.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
PrefStore* g_current = nullptr;

// Writes all bytes and flushes them to the disk; false on any failure.
bool WriteDurably(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}
}  // namespace

PrefStore& PrefStore::Current() {
    static PrefStore memoryOnly;
    return g_current ? *g_current : memoryOnly;
}
void PrefStore::SetCurrent(PrefStore* store) { g_current = store; }

PrefStore::PrefStore(std::string path) : path_(std::move(path)) {
    if (!path_.empty()) Load();
}

void PrefStore::Load() {
    std::error_code ec;
    if (!fs::exists(path_, ec)) return;
    std::string problem;
    {
        std::ifstream in(path_, std::ios::binary);
        if (!in) {
            problem = "cannot be read";
        } else {
            std::stringstream ss;
            ss << in.rdbuf();
            try {
                auto j = nlohmann::json::parse(ss.str());
                if (!j.is_object() || !j.contains("values") || !j["values"].is_object())
                    throw std::runtime_error("no \"values\" object");
                for (auto& [key, v] : j["values"].items()) {
                    if (v.is_object() && v.contains("int") && v["int"].is_number_integer())
                        values_[key] = v["int"].get<int>();
                    else if (v.is_object() && v.contains("float") && v["float"].is_number())
                        values_[key] = v["float"].get<float>();
                    else
                        throw std::runtime_error("bad value under \"" + key + "\"");
                }
            } catch (const std::exception& e) {
                problem = e.what();
            }
        }
    }
    if (problem.empty()) return;
    values_.clear();
    std::string aside = path_ + ".damaged";
    for (int i = 1; fs::exists(aside, ec); ++i) aside = path_ + ".damaged-" + std::to_string(i);
    fs::rename(path_, aside, ec);
    Log::Write("preference store " + path_ + " is damaged (" + problem + "); kept as " + aside +
               ", starting with an empty store");
}

void PrefStore::Save() {
    if (path_.empty()) return;
    nlohmann::json values = nlohmann::json::object();
    for (auto& [key, v] : values_) {
        if (std::holds_alternative<int>(v)) values[key] = {{"int", std::get<int>(v)}};
        else values[key] = {{"float", std::get<float>(v)}};
    }
    nlohmann::json j = {{"version", 1}, {"values", values}};
    std::string tmp = path_ + ".tmp";
    std::error_code ec;
    fs::create_directories(fs::path(path_).parent_path(), ec);
    if (!WriteDurably(tmp, j.dump(1) + "\n")) {
        Log::Write("preference store: cannot write " + tmp + ": " + std::strerror(errno));
        return;
    }
    fs::rename(tmp, path_, ec);
    if (ec) {
        Log::Write("preference store: cannot replace " + path_ + ": " + ec.message());
        return;
    }
    // The rename itself reaches the disk once the folder is flushed.
    int dir = ::open(fs::path(path_).parent_path().empty() ? "." : fs::path(path_).parent_path().c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

int PrefStore::GetInt(const std::string& key) const {
    auto it = values_.find(key);
    return it != values_.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second) : 0;
}

float PrefStore::GetFloat(const std::string& key) const {
    auto it = values_.find(key);
    return it != values_.end() && std::holds_alternative<float>(it->second) ? std::get<float>(it->second) : 0.0f;
}

bool PrefStore::HasKey(const std::string& key) const { return values_.count(key) > 0; }

void PrefStore::SetInt(const std::string& key, int value) {
    values_[key] = value;
    Save();
}

void PrefStore::SetFloat(const std::string& key, float value) {
    values_[key] = value;
    Save();
}

}  // namespace platform

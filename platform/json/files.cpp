// File reading for the game's data files.
#include "platform/json/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/json/record.h"
#include "platform/ui/ui.h"

namespace platform {

std::optional<std::string> ReadTextFile(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = why + ": " + path;
        return std::nullopt;
    };
    // A FIFO or a device in a data file's place is not waited on, nor read without end.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail("cannot be read");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("is not a regular file");
    }
    std::string text;
    // Its size as it stands, so that a large text is not copied as it grows (a file that grows
    // while read is still read to its end, and refused past the limit).
    text.reserve(
        std::min<size_t>(static_cast<size_t>(std::max<off_t>(st.st_size, 0)), kMaxDataFileBytes + 1));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            if (n < 0) return fail("cannot be read");
            return text;
        }
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > kMaxDataFileBytes) {
            ::close(fd);
            return fail("is larger than " + std::to_string(kMaxDataFileBytes >> 20) + " MiB");
        }
    }
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    // With ec given, a failed lookup gives false instead of throwing.
    return std::filesystem::exists(path, ec);
}

std::optional<nlohmann::json> ReadJsonFile(const std::string& path, std::string* error) {
    auto text = ReadTextFile(path, error);
    if (!text) return std::nullopt;
    std::string why;
    auto j = ParseJson(*text, &why);
    // ParseJson knows only the text, so the path is put in front here; ReadTextFile's errors
    // already hold it.
    if (!j && error) *error = path + ": " + why;
    return j;
}

std::string AssetPath(const std::string& relative) {
    return (std::filesystem::path(SpriteCache::AssetsDir()) / relative).string();
}

}  // namespace platform

// File reading for the game's data files.
#include "platform/json/files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/json/record.h"
#include "platform/ui/ui.h"

namespace platform {

std::optional<std::string> ReadTextFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in || std::filesystem::is_directory(path)) {
        if (error) *error = "cannot be read: " + path;
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::optional<nlohmann::json> ReadJsonFile(const std::string& path, std::string* error) {
    auto text = ReadTextFile(path, error);
    if (!text) return std::nullopt;
    std::string why;
    auto j = ParseJson(*text, &why);
    if (!j && error) *error = path + ": " + why;
    return j;
}

std::string AssetPath(const std::string& relative) {
    return (std::filesystem::path(SpriteCache::AssetsDir()) / relative).string();
}

}  // namespace platform

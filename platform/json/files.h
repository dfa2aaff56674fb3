// Reading text and JSON files, with errors that name the file (and the place, for JSON).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "rules/file_limits.h"

namespace platform {

inline constexpr size_t kMaxDataFileBytes = limits::kDataFileBytes;

// The whole of a regular file up to kMaxDataFileBytes; nullopt with error set ("cannot be read:
// PATH", "is not a regular file: PATH", ...) otherwise.
std::optional<std::string> ReadTextFile(const std::string& path, std::string* error);
// Whether anything (a file, a folder) stands at path.
bool FileExists(const std::string& path);
// A JSON file; error names the file, and the line and column of a syntax error.
std::optional<nlohmann::json> ReadJsonFile(const std::string& path, std::string* error);
// A path under the assets folder.
std::string AssetPath(const std::string& relative);

}  // namespace platform

// Plain records read and written by field name over nlohmann-json: unknown keys are ignored,
// absent keys leave the field's default, a malformed text gives an error naming the position.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "rules/file_limits.h"

// Declares the named fields of a plain record as its JSON fields.
#define WRIGGLE_RECORD(Type, ...) NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Type, __VA_ARGS__)

namespace platform {

// Deeper nesting than this is refused: the library's writer and every reader here recurse.
inline constexpr int kMaxJsonDepth = limits::kJsonDepth;

// The text without a leading UTF-8 byte-order mark, which editors may put in front of a file.
std::string_view WithoutByteOrderMark(std::string_view text);

// Parses JSON text (a leading byte-order mark is skipped); on failure returns nullopt and sets
// error to "line L, column C: reason", or just the reason for a number too large for a double or
// nesting deeper than kMaxJsonDepth.
std::optional<nlohmann::json> ParseJson(std::string_view text, std::string* error);

template <class T>
std::optional<T> ReadRecord(std::string_view text, std::string* error) {
    auto j = ParseJson(text, error);
    if (!j) return std::nullopt;
    try {
        return j->get<T>();
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

template <class T>
std::string WriteRecord(const T& value, bool pretty = false) {
    nlohmann::json j = value;
    return pretty ? j.dump(4) : j.dump();
}

}  // namespace platform

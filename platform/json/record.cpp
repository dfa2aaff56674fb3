// JSON parsing with errors that name the line and column.
#include "platform/json/record.h"

#include "rules/file_limits.h"

namespace platform {

std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
    return text;
}

namespace {
// Where byte i of the text stands, as "line L, column C".
std::string Place(std::string_view text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}
}  // namespace

std::optional<nlohmann::json> ParseJson(std::string_view text, std::string* error) {
    text = WithoutByteOrderMark(text);
    // The library stops at a NUL byte as at the end of the text, so whatever follows one would be
    // read by nobody here and by any other reader differently: JSON text holds none.
    if (size_t nul = text.find('\0'); nul != std::string_view::npos) {
        if (error) *error = Place(text, nul) + ": a NUL byte, which JSON text cannot hold";
        return std::nullopt;
    }
    if (limits::NestingBeyond(text, kMaxJsonDepth) != std::string_view::npos) {
        if (error) *error = limits::TooDeepMessage(kMaxJsonDepth);
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        if (error) {
            std::string what = e.what();
            auto pos = what.find("parse error");
            *error = Place(text, e.byte == 0 ? 0 : e.byte - 1) + ": " +
                     (pos == std::string::npos ? what : what.substr(pos));
        }
        return std::nullopt;
    } catch (const nlohmann::json::exception& e) {
        // A number beyond a double's range: the library names the number but not its place.
        std::string what = e.what();
        auto pos = what.find("] ");
        if (error) *error = pos == std::string::npos ? what : what.substr(pos + 2);
        return std::nullopt;
    }
}

}  // namespace platform

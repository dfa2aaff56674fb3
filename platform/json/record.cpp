// JSON parsing with errors that name the line and column.
#include "platform/json/record.h"

#include <stdexcept>

namespace platform {

std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.remove_prefix(3);
    return text;
}

namespace {
struct TooDeep : std::runtime_error {
    TooDeep() : std::runtime_error("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels") {}
};
}  // namespace

std::optional<nlohmann::json> ParseJson(std::string_view text, std::string* error) {
    text = WithoutByteOrderMark(text);
    auto depthCheck = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > kMaxJsonDepth) throw TooDeep();
        return true;
    };
    try {
        return nlohmann::json::parse(text.begin(), text.end(), depthCheck);
    } catch (const nlohmann::json::parse_error& e) {
        if (error) {
            size_t byte = e.byte == 0 ? 0 : e.byte - 1;
            size_t line = 1, col = 1;
            for (size_t i = 0; i < byte && i < text.size(); ++i) {
                if (text[i] == '\n') {
                    ++line;
                    col = 1;
                } else {
                    ++col;
                }
            }
            std::string what = e.what();
            auto pos = what.find("parse error");
            *error = "line " + std::to_string(line) + ", column " + std::to_string(col) + ": " +
                     (pos == std::string::npos ? what : what.substr(pos));
        }
        return std::nullopt;
    } catch (const nlohmann::json::exception& e) {
        // A number beyond a double's range: the library names the number but not its place.
        std::string what = e.what();
        auto pos = what.find("] ");
        if (error) *error = pos == std::string::npos ? what : what.substr(pos + 2);
        return std::nullopt;
    } catch (const TooDeep& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

}  // namespace platform

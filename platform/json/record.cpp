// JSON parsing with errors that name the line and column.
#include "platform/json/record.h"

namespace platform {

std::optional<nlohmann::json> ParseJson(std::string_view text, std::string* error) {
    try {
        return nlohmann::json::parse(text.begin(), text.end());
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
    }
}

}  // namespace platform

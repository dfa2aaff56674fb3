// The limits of every file the game and its tools read, in one table: how large a file may be, how
// deep its JSON may nest, how large a picture in it may be decoded. Header-only, with no dependency
// beyond the standard library, so that the game, its engine layer (platform/, which includes this
// header and nothing else of rules/), the solver and the level reader all read their limits here.
//
// Sections: the table | the nesting check | a bounded read
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace limits {

// ============================================================================ the table

// Data files: the level text (game, builder, solver), settings, service settings, scripts.
// Larger files are refused whole.
inline constexpr std::size_t kDataFileBytes = std::size_t{64} << 20;
// The editor's level list (mylevels.json), its draft and an import: checked before every write
// and on every read, so that a list that could be written can always be read back.
inline constexpr std::size_t kUserLevelsBytes = std::size_t{16} << 20;
// The preference store's file. A longer one is read up to this many bytes.
inline constexpr std::size_t kStoreFileBytes = std::size_t{4} << 20;
// The cross-promotion file, as an HTTP answer.
inline constexpr std::size_t kPromoFileBytes = std::size_t{256} << 10;
// A promotion icon's download, and all of them together.
inline constexpr std::size_t kIconBytes = std::size_t{1} << 20;
inline constexpr std::size_t kIconBytesTotal = std::size_t{8} << 20;
// Promotion icons held, and the side a decoded icon is scaled down to at most: 32 icons of
// 256 x 256 four-byte pixels take 8 MiB.
inline constexpr int kIcons = 32;
inline constexpr int kIconSide = 256;
// Pictures taken for decoding at all (before any scaling): the side and the pixels.
inline constexpr int kPictureSide = 1024;
inline constexpr long kPicturePixels = 1024L * 1024L;
// JSON nesting, in every file: the readers and writers recurse.
inline constexpr int kJsonDepth = 64;

// ============================================================================ the nesting check

// The byte at which text opens more than maxDepth arrays and objects at once, or npos. One pass,
// brackets counted outside strings; a text that is not JSON is left to the parser to report.
// Readers call this before they parse, so that the parse needs no per-value callback (whose
// bookkeeping rescans a parent at every close, quadratic in the values of a list).
inline std::size_t NestingBeyond(std::string_view text, int maxDepth = kJsonDepth) {
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string_view::npos;
}

inline std::string TooDeepMessage(int maxDepth = kJsonDepth) {
    return "nested deeper than " + std::to_string(maxDepth) + " levels";
}

// ============================================================================ a bounded read

// The whole of a regular file of at most maxBytes; nullopt with error set otherwise: "cannot be
// read" (missing, no permission, an error while reading), "is not a regular file", "is larger than
// N MiB". Something other than a regular file is never opened, so a FIFO cannot hang the reader.
inline std::optional<std::string> ReadBoundedFile(const std::string& path, std::size_t maxBytes,
                                                  std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
        *error = "cannot be read";
        return std::nullopt;
    }
    if (!fs::is_regular_file(st)) {
        *error = "is not a regular file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot be read";
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > maxBytes) {
            *error = "is larger than " + std::to_string(maxBytes >> 20) + " MiB";
            return std::nullopt;
        }
    }
    if (in.bad()) {
        *error = "cannot be read";
        return std::nullopt;
    }
    return text;
}

}  // namespace limits

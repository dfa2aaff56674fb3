// Picture headers, read by hand so that nothing is decoded before its size is known.
#include "platform/net/picture.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Each byte is widened to 32 bits before its shift, because a plain int would overflow when the
// top byte is 0x80 or more. The bytes 00 00 01 00 give 256. Neither this nor Be16 checks a length,
// so the caller makes sure the bytes are there.
uint32_t Be32(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
unsigned Be16(const unsigned char* p) {
    return unsigned{p[0]} << 8 | p[1];
}

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// A JPEG's size is in its first start-of-frame segment (SOF0 to SOF15, except DHT, JPG and DAC).
std::optional<PictureSize> JpegSize(std::string_view b, std::string* error) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    // Starts past the FF D8 that ReadPictureSize has already matched.
    size_t i = 2, n = b.size();
    // A pass needs four bytes, two of marker and two of length. Leaving the loop by its condition
    // or by a break ends in the one error below.
    while (i + 4 <= n) {
        if (p[i] != 0xFF) break;
        unsigned marker = p[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // These markers stand alone with no length after them, so reading one would take the next
        // marker for a size.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker. FF E0 00 10 at i = 2 has length
        // 16, so the next marker is at 2 + 2 + 16 = 20.
        unsigned length = Be16(p + i + 2);
        if (length < 2) break;
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The frame header holds marker, length and one byte of sample precision, then height
            // at 5 and width at 7, so nine bytes must be present. A zero side is passed on and
            // refused by CheckPictureSize.
            if (i + 9 > n) break;
            return PictureSize{static_cast<int>(Be16(p + i + 7)), static_cast<int>(Be16(p + i + 5)), "JPG"};
        }
        if (marker == 0xDA || marker == 0xD9) break;  // image data before any frame header
        // This may step past the end of a truncated file; the loop condition then stops it before
        // another read.
        i += 2 + length;
    }
    *error = "a JPEG picture without a readable size";
    return std::nullopt;
}

}  // namespace

std::optional<PictureSize> ReadPictureSize(std::string_view b, std::string* error) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    if (b.size() >= 8 && std::memcmp(p, kPngSignature, 8) == 0) {
        // The header chunk comes first: length 13, "IHDR", width, height.
        if (b.size() < 24 || Be32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0) {
            *error = "a PNG picture without its header";
            return std::nullopt;
        }
        uint32_t w = Be32(p + 16), h = Be32(p + 20);
        // The upper bound keeps the casts to int below from turning negative.
        if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) {
            *error = "a PNG picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
            return std::nullopt;
        }
        return PictureSize{static_cast<int>(w), static_cast<int>(h), "PNG"};
    }
    if (b.size() >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return JpegSize(b, error);
    *error = "not a PNG or JPEG picture";
    return std::nullopt;
}

DecodedPicture ScaleToFit(DecodedPicture in, int side) {
    if (side <= 0 || (in.width <= side && in.height <= side)) return in;
    const int64_t big = std::max(in.width, in.height);
    DecodedPicture out;
    // For 400 x 200 and side 100, big is 400 and the result is 100 x 50. For 1000 x 2 the height
    // comes to 200 / 1000 = 0 and is raised to 1.
    out.width = static_cast<int>(std::max<int64_t>(1, in.width * side / big));
    out.height = static_cast<int>(std::max<int64_t>(1, in.height * side / big));
    out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    // Each new pixel covers the source rows [y0, y1) and columns [x0, x1); colours are averaged
    // weighted by alpha, so that transparent pixels lend no colour to an edge.
    for (int y = 0; y < out.height; ++y) {
        // Each band starts where the one before ended, so no source row is skipped or counted
        // twice: 5 rows into 2 gives [0, 2) and [2, 5).
        const int64_t y0 = int64_t{y} * in.height / out.height,
                      y1 = std::max(y0 + 1, int64_t{y + 1} * in.height / out.height);
        for (int x = 0; x < out.width; ++x) {
            const int64_t x0 = int64_t{x} * in.width / out.width,
                          x1 = std::max(x0 + 1, int64_t{x + 1} * in.width / out.width);
            uint64_t r = 0, g = 0, b = 0, a = 0;
            for (int64_t sy = y0; sy < y1; ++sy)
                for (int64_t sx = x0; sx < x1; ++sx) {
                    const uint8_t* p =
                        in.rgba.data() +
                        (static_cast<size_t>(sy) * static_cast<size_t>(in.width) + static_cast<size_t>(sx)) *
                            4;
                    r += uint64_t{p[0]} * p[3];
                    g += uint64_t{p[1]} * p[3];
                    b += uint64_t{p[2]} * p[3];
                    a += p[3];
                }
            const uint64_t n = static_cast<uint64_t>((y1 - y0) * (x1 - x0));
            uint8_t* q =
                out.rgba.data() +
                (static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)) * 4;
            // Colour is divided by the summed alpha and alpha by the pixel count, both rounded to
            // nearest. One opaque red and one clear pixel give red (65025 + 127) / 255 = 255 and
            // alpha (255 + 1) / 2 = 128. A wholly clear block has a = 0 and must not be divided
            // by.
            q[0] = static_cast<uint8_t>(a ? (r + a / 2) / a : 0);
            q[1] = static_cast<uint8_t>(a ? (g + a / 2) / a : 0);
            q[2] = static_cast<uint8_t>(a ? (b + a / 2) / a : 0);
            q[3] = static_cast<uint8_t>((a + n / 2) / n);
        }
    }
    return out;
}

std::optional<std::string> CheckPictureSize(const PictureSize& s, const PictureLimits& limits) {
    // The area is multiplied in 64 bits, since two sides within a large maxSide can overflow an
    // int.
    if (s.width <= 0 || s.height <= 0 || s.width > limits.maxSide || s.height > limits.maxSide ||
        int64_t{s.width} * s.height > limits.maxPixels)
        return "a picture of " + std::to_string(s.width) + " x " + std::to_string(s.height) +
               " pixels is larger than " + std::to_string(limits.maxSide) + " x " +
               std::to_string(limits.maxSide);
    return std::nullopt;
}

}  // namespace platform

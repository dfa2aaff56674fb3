// Pictures that come from outside the game (downloads, files in an assets folder): their size is
// read from the file's header and checked against limits before anything is decoded, and a
// picture counts only once it has been decoded whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PictureLimits {
    int maxSide = 4096;                        // pixels, each way
    int64_t maxPixels = int64_t{4096} * 4096;  // width times height
    // Above 0: a decoded picture larger than this each way is scaled down to fit (its shape kept),
    // so that only the pixels it is drawn with are held.
    int fitSide = 0;
};

struct PictureSize {
    int width = 0, height = 0;
    const char* format = "";  // "PNG" or "JPG"
};

// The size a PNG or JPEG file's header gives; nullopt (with error set) for anything else, or a
// header cut short.
std::optional<PictureSize> ReadPictureSize(std::string_view bytes, std::string* error);
// nullopt when the size is within the limits; otherwise what is wrong.
std::optional<std::string> CheckPictureSize(const PictureSize& size, const PictureLimits& limits);

struct DecodedPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // row-major, top row first
};

// Decodes a whole PNG or JPEG file. A file of another kind, too large for the limits, cut short
// or damaged anywhere gives nullopt, with error set. Safe on any thread.
std::optional<DecodedPicture> DecodePicture(std::string_view bytes, const PictureLimits& limits,
                                            std::string* error);
// The picture scaled down to fit within side x side pixels, its shape kept (each side at least
// 1), every new pixel the average of the pixels it covers; a picture that fits is returned as it
// is.
DecodedPicture ScaleToFit(DecodedPicture picture, int side);
// Frees what decoding left with the calling thread (the decoder's per-thread error text); a
// worker thread that decoded calls it before it ends.
void EndPictureThread();

}  // namespace platform

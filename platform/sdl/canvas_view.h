// Where the 1080 x 1920 canvas lands in a window: scaled to fit, centred, the rest letterboxed.
// Pure arithmetic, shared by drawing and by input so that a press lands where the picture is.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/core/math.h"
#include "platform/ui/ui.h"

namespace platform {

struct CanvasView {
    int outputWidth = static_cast<int>(kCanvasWidth);  // pixels
    int outputHeight = static_cast<int>(kCanvasHeight);
    float scale = 1;          // pixels per canvas unit
    float left = 0, top = 0;  // pixel position of the canvas's top-left corner

    static CanvasView Fit(int outputWidth, int outputHeight) {
        CanvasView v;
        v.outputWidth = std::max(outputWidth, 1);
        v.outputHeight = std::max(outputHeight, 1);
        v.scale = std::min(v.outputWidth / kCanvasWidth, v.outputHeight / kCanvasHeight);
        // On whole pixels: a canvas edge between pixels leaves its edge column to the canvas's
        // plain fill, which the pictures drawn inside the canvas's clip do not cover.
        v.left = std::floor((v.outputWidth - kCanvasWidth * v.scale) * 0.5f);
        v.top = std::floor((v.outputHeight - kCanvasHeight * v.scale) * 0.5f);
        return v;
    }
    float Width() const { return kCanvasWidth * scale; }  // the canvas in pixels
    float Height() const { return kCanvasHeight * scale; }

    // Canvas units (origin at the centre, y up) to output pixels (origin top-left, y down).
    Affine2 CanvasToPixel() const {
        return {scale, 0, 0, -scale, left + kCanvasWidth * 0.5f * scale, top + kCanvasHeight * 0.5f * scale};
    }
    Vec2 ToPixel(Vec2 canvas) const { return CanvasToPixel().Apply(canvas); }
    Vec2 ToCanvas(Vec2 pixel) const {
        return {(pixel.x - left) / scale - kCanvasWidth * 0.5f,
                kCanvasHeight * 0.5f - (pixel.y - top) / scale};
    }
};

}  // namespace platform

// fit.h -- where a picture goes inside an output of another size, and where a pointer on it falls
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/rect.h"

namespace platform {

// The picture at the largest whole or fractional scale that fits the output, centred; what is
// left around it stays black. Pixels are repeated or dropped, never blended.
struct Fit {
    int x = 0, y = 0, width = 0, height = 0;
    double scale = 1.0;
    bool operator==(const Fit&) const = default;
};

inline Fit fitInside(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return {0, 0, pictureWidth, pictureHeight, 1.0};
    // The side that fills the output is its whole length; the other is rounded, half up, as the
    // browser's page places its canvas, so both show the same picture. It is worked out in whole
    // numbers: in doubles an exact half (71 * 1366 / 284 = 341.5) can come out a hair under and
    // round down, leaving black a row the pointer's mapping reads as the picture's last.
    const auto rounded = [](int side, int to, int from) {
        return int((2 * std::int64_t(side) * to + from) / (2 * std::int64_t(from)));
    };
    const bool widthFills =
        std::int64_t(outputWidth) * pictureHeight <= std::int64_t(outputHeight) * pictureWidth;
    const int width = widthFills ? outputWidth : rounded(pictureWidth, outputHeight, pictureHeight);
    const int height = widthFills ? rounded(pictureHeight, outputWidth, pictureWidth) : outputHeight;
    const double scale =
        widthFills ? double(outputWidth) / pictureWidth : double(outputHeight) / pictureHeight;
    return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height, scale};
}

// A point on the output in picture pixels; outside the picture it lies outside 0..size-1.
inline int toPicture(int outputCoordinate, int origin, double scale) {
    return int(std::floor((outputCoordinate - origin) / scale));
}

// The output point that shows picture pixel `pictureCoordinate`, at its centre.
inline int toOutput(int pictureCoordinate, int origin, double scale) {
    return origin + int(std::floor((pictureCoordinate + 0.5) * scale));
}

// The first output pixel, counted from the picture's origin, that shows picture pixel `p` or one
// after it: exactly where toPicture's mapping back crosses `p`, so a part scaled alone shows
// the same pixels as the whole picture scaled at once.
inline int firstShowing(int p, double scale, int outputSize) {
    int k = std::clamp(int(std::ceil(p * scale)), 0, outputSize);
    while (k > 0 && toPicture(k - 1, 0, scale) >= p) --k;
    while (k < outputSize && toPicture(k, 0, scale) < p) ++k;
    return k;
}

// The output pixels that show the picture's rectangle `r`.
inline Rect showing(const Rect& r, const Fit& fit) {
    const int x0 = firstShowing(r.x, fit.scale, fit.width),
              x1 = firstShowing(r.x + r.width, fit.scale, fit.width);
    const int y0 = firstShowing(r.y, fit.scale, fit.height),
              y1 = firstShowing(r.y + r.height, fit.scale, fit.height);
    return {fit.x + x0, fit.y + y0, x1 - x0, y1 - y0};
}

// Fills `area` of the output (inside the picture) from the picture, each output pixel from the
// picture pixel toPicture maps it back to. Pitches are in pixels.
inline void scaleInto(const std::uint32_t* picture, int pictureWidth, int pictureHeight,
                      std::uint32_t* output, std::size_t outputPitch, const Fit& fit, const Rect& area) {
    int lastRow = -1;
    for (int y = area.y; y < area.y + area.height; ++y) {
        std::uint32_t* row = output + std::size_t(y) * outputPitch;
        const int from = std::clamp(toPicture(y, fit.y, fit.scale), 0, pictureHeight - 1);
        // Rows showing the same picture row are alike: copied, not worked out again.
        if (from == lastRow) {
            std::memcpy(row + area.x, row - outputPitch + area.x, std::size_t(area.width) * sizeof *row);
            continue;
        }
        lastRow = from;
        const std::uint32_t* source = picture + std::size_t(from) * std::size_t(pictureWidth);
        for (int x = area.x; x < area.x + area.width; ++x)
            row[x] = source[std::clamp(toPicture(x, fit.x, fit.scale), 0, pictureWidth - 1)];
    }
}

}  // namespace platform

// fit.h -- where a picture goes inside an output of another size, and where a pointer on it falls
#pragma once

#include <algorithm>
#include <cmath>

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
    const double scale = std::min(double(outputWidth) / pictureWidth, double(outputHeight) / pictureHeight);
    // Rounded as the browser's page places its canvas, so both show the same picture.
    const int width = std::min(outputWidth, int(std::lround(pictureWidth * scale)));
    const int height = std::min(outputHeight, int(std::lround(pictureHeight * scale)));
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

}  // namespace platform

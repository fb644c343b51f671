// buffer_lag_test.cpp -- two buffers drawn only where they are behind, and the damage that shows a frame
#include "platform/sdl/buffer_lag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr int kWidth = 64, kHeight = 40;
using Pixels = std::vector<std::uint32_t>;

// Calls `f` with the index of each pixel of `r` inside the picture, as a compositor clips damage.
template <class F>
void forEachPixel(const Rect& r, F f) {
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, kHeight); ++y)
        for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, kWidth); ++x)
            f(std::size_t(y) * kWidth + x);
}

void copy(const Pixels& from, Pixels& to, const Rect& r) {
    forEachPixel(r, [&](std::size_t i) { to[i] = from[i]; });
}

// Which pixels some rectangles cover.
std::vector<bool> covered(const std::vector<Rect>& rects) {
    std::vector<bool> mask(std::size_t(kWidth) * kHeight, false);
    for (const Rect& r : rects) forEachPixel(r, [&](std::size_t i) { mask[i] = true; });
    return mask;
}

// `count` separate 2x2 changes in a row from the left, on to the next row at the right edge: each
// lies beyond the box of those before it.
std::vector<Rect> inARow(int count, int y) {
    std::vector<Rect> rects;
    rects.reserve(std::size_t(count));
    for (int n = 0; n < count; ++n) rects.push_back({n * 3 % 63, y + n * 3 / 63 * 3, 2, 2});
    return rects;
}

struct FrameCase {
    const char* what;
    std::vector<Rect> changes;
    int buffer;  // the one the compositor has given back, which the frame is drawn into
    bool remade = false;
};

// Frames as the game makes them go through the bookkeeping into two buffers and a compositor that
// takes from a buffer only what is damaged, as a compositor repainting only damage does. After
// each frame the buffer shown holds the frame pixel for pixel (the compositor may repaint any of
// it at any time), the output shows it, and the damage covered exactly the pixels that changed.
TEST(BufferLag, EachBufferIsDrawnWhereItIsBehindAndTheDamageIsWhatChanged) {
    const FrameCase frames[] = {
        {"the first frame, whole", {{0, 0, kWidth, kHeight}}, 0},
        {"a fighter's step, tall", {{20, 4, 9, 30}}, 1},
        {"a row of craters, wide and flat", {{2, 30, 60, 3}}, 0},
        {"the health text", {{40, 2, 24, 6}}, 1},
        // The compositor gives the same buffer back three times running: the other falls behind,
        // through a frame of more separate changes than a buffer tracks one by one.
        {"two shots", {{5, 5, 4, 1}, {8, 12, 1, 4}}, 1},
        {"many separate changes", inARow(24, 34), 1},
        {"a crater", {{30, 10, 8, 8}}, 1},
        {"behind by three frames", {{0, 0, 3, 3}}, 0},
        {"more changes than tracked, again", inARow(40, 20), 1},
        {"nothing changed", {}, 0},
        {"made anew at another size, shown whole", {{0, 0, kWidth, kHeight}}, 1, true},
        {"after it, a step", {{10, 10, 6, 12}}, 0},
    };
    BufferLag lag;
    Pixels frame(std::size_t(kWidth) * kHeight, 0);
    Pixels buffers[BufferLag::buffers] = {Pixels(frame.size(), 0xDEAD), Pixels(frame.size(), 0xDEAD)};
    Pixels output(frame.size(), 0xDEAD);
    std::uint32_t colour = 1;
    for (const FrameCase& f : frames) {
        SCOPED_TRACE(f.what);
        Pixels& drawn = buffers[f.buffer];
        if (f.remade) {
            lag.remade(f.buffer);
            drawn.assign(drawn.size(), 0xDEAD);
        }
        for (const Rect& r : f.changes) {
            forEachPixel(r, [&](std::size_t i) { frame[i] = colour++; });
            lag.changed(r);
        }
        if (lag.lacksWhole(f.buffer)) {
            drawn = frame;
        } else {
            for (const Rect& r : lag.lacking(f.buffer)) copy(frame, drawn, r);
        }
        std::vector<Rect> damage;
        lag.shown(f.buffer, [&](const Rect& r) { damage.push_back(r); });
        for (const Rect& r : damage) copy(drawn, output, r);

        EXPECT_TRUE(drawn == frame) << "the buffer shown is not the frame";
        EXPECT_TRUE(output == frame) << "the output is not the frame";
        EXPECT_TRUE(covered(damage) == covered(f.changes)) << "the damage is not what changed";
        EXPECT_LE(lag.lacking(1 - f.buffer).size(), BufferLag::mostTracked);
    }
}

}  // namespace
}  // namespace platform

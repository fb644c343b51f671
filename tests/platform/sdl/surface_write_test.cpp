// surface_write_test.cpp -- the back buffer written into surfaces of every pixel format an X server
// may hand out: each pixel where it belongs, in the colour the format can show, nothing outside
#include "platform/sdl/surface_write.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas/canvas.h"

namespace platform {
namespace {

constexpr std::uint8_t kGuard = 0xA5;      // the bytes around the surface's memory
constexpr std::uint8_t kUntouched = 0x5A;  // the surface's bytes before anything is written
constexpr std::size_t kGuardBytes = 64;

// A canvas where every pixel has a colour of its own.
Canvas pattern(int width, int height) {
    Canvas canvas(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            canvas.setColor((x * 37 + 11) & 0xFF, (y * 53 + 7) & 0xFF, (x * y * 3 + 200) & 0xFF);
            canvas.fillRect(x, y, 1, 1);
        }
    return canvas;
}

// A surface in `format` over memory of our own: rows padded past their pixels, guard bytes before
// and after, so a write anywhere but a pixel of the surface shows.
class GuardedSurface {
public:
    GuardedSurface(Uint32 format, int width, int height) {
        const int bytes = SDL_BYTESPERPIXEL(format);
        pitch_ = width * bytes + 12;
        memory_.assign(kGuardBytes + std::size_t(pitch_) * std::size_t(height) + kGuardBytes, kUntouched);
        std::fill_n(memory_.begin(), kGuardBytes, kGuard);
        std::fill_n(memory_.end() - kGuardBytes, kGuardBytes, kGuard);
        surface_ = SDL_CreateRGBSurfaceWithFormatFrom(memory_.data() + kGuardBytes, width, height,
                                                      SDL_BITSPERPIXEL(format), pitch_, format);
    }
    ~GuardedSurface() { SDL_FreeSurface(surface_); }
    GuardedSurface(const GuardedSurface&) = delete;
    GuardedSurface& operator=(const GuardedSurface&) = delete;

    SDL_Surface* get() const { return surface_; }

    bool guardsWhole() const {
        const auto whole = [](auto from, auto to) {
            return std::all_of(from, to, [](std::uint8_t b) { return b == kGuard; });
        };
        return whole(memory_.begin(), memory_.begin() + kGuardBytes) &&
               whole(memory_.end() - kGuardBytes, memory_.end());
    }

    // The bytes of pixel (x, y), and whether they are still as they were before any write.
    const std::uint8_t* pixel(int x, int y) const {
        return memory_.data() + kGuardBytes + std::size_t(y) * std::size_t(pitch_) +
               std::size_t(x) * surface_->format->BytesPerPixel;
    }
    bool untouched(int x, int y) const {
        const std::uint8_t* p = pixel(x, y);
        return std::all_of(p, p + surface_->format->BytesPerPixel,
                           [](std::uint8_t b) { return b == kUntouched; });
    }
    // Row padding, which no write may reach either.
    bool paddingUntouched() const {
        const int used = surface_->w * surface_->format->BytesPerPixel;
        for (int y = 0; y < surface_->h; ++y) {
            const std::uint8_t* row = memory_.data() + kGuardBytes + std::size_t(y) * std::size_t(pitch_);
            if (!std::all_of(row + used, row + pitch_, [](std::uint8_t b) { return b == kUntouched; }))
                return false;
        }
        return true;
    }

    // Whether pixel (x, y) shows `colour` as its format can: a channel of fewer than 8 bits holds
    // the colour's top bits, one of more holds it in its own top 8.
    bool shows(int x, int y, Pixel colour) const {
        const SDL_PixelFormat* f = surface_->format;
        std::uint32_t value = 0;
        const std::uint8_t* p = pixel(x, y);
        for (int b = 0; b < f->BytesPerPixel; ++b) value |= std::uint32_t(p[b]) << (8 * b);
        const auto channel = [&](std::uint32_t mask, int shift) {
            const int bits = std::popcount(mask);
            const std::uint32_t held = (value & mask) >> std::countr_zero(mask);
            const std::uint32_t wanted = (colour >> shift) & 0xFF;
            return bits <= 8 ? held == wanted >> (8 - bits) : held >> (bits - 8) == wanted;
        };
        return channel(f->Rmask, 16) && channel(f->Gmask, 8) && channel(f->Bmask, 0);
    }

private:
    std::vector<std::uint8_t> memory_;
    int pitch_ = 0;
    SDL_Surface* surface_ = nullptr;
};

bool inside(const SDL_Rect& r, int x, int y) {
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// Where a surface differs from what it should hold, as text; empty when it is right.
std::string faults(const GuardedSurface& s, const std::vector<SDL_Rect>& rects, auto&& expected) {
    std::string found;
    int wrong = 0, touched = 0;
    for (int y = 0; y < s.get()->h; ++y)
        for (int x = 0; x < s.get()->w; ++x) {
            const bool written =
                std::any_of(rects.begin(), rects.end(), [&](const SDL_Rect& r) { return inside(r, x, y); });
            if (written && !s.shows(x, y, expected(x, y))) {
                if (wrong++ == 0)
                    found += "first wrong pixel at " + std::to_string(x) + "," + std::to_string(y) + "; ";
            } else if (!written && !s.untouched(x, y)) {
                if (touched++ == 0)
                    found += "first pixel written outside the rectangles at " + std::to_string(x) + "," +
                             std::to_string(y) + "; ";
            }
        }
    if (wrong > 0) found += std::to_string(wrong) + " wrong pixels; ";
    if (touched > 0) found += std::to_string(touched) + " pixels written outside the rectangles; ";
    if (!s.paddingUntouched()) found += "row padding written; ";
    if (!s.guardsWhole()) found += "memory outside the surface written; ";
    return found;
}

// The formats of the visuals X servers offer (depth 15, 16, 24 at 24 or 32 bits a pixel, BGR
// orders, 30 bits), and the back buffer's own.
const Uint32 kFormats[] = {SDL_PIXELFORMAT_RGB555, SDL_PIXELFORMAT_RGB565,   SDL_PIXELFORMAT_BGR565,
                           SDL_PIXELFORMAT_RGB24,  SDL_PIXELFORMAT_BGR24,    SDL_PIXELFORMAT_RGB888,
                           SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB2101010};

class SurfaceWrite : public ::testing::TestWithParam<Uint32> {};

std::string formatName(const ::testing::TestParamInfo<Uint32>& info) {
    std::string name = SDL_GetPixelFormatName(info.param);
    return name.substr(name.rfind('_') + 1);
}

// Rectangles anywhere, the last ones against the right and bottom edges, where a write at the
// wrong offset runs past the row or the surface.
TEST_P(SurfaceWrite, PutsEachRectangleInPlaceInTheSurfacesFormat) {
    const Canvas canvas = pattern(37, 23);
    GuardedSurface surface(GetParam(), 37, 23);
    ASSERT_TRUE(surface.get()) << SDL_GetError();
    const std::vector<SDL_Rect> rects{
        {3, 2, 1, 1}, {10, 5, 8, 9}, {30, 0, 7, 4}, {0, 19, 6, 4}, {29, 17, 8, 6}};
    writeRects(canvas, surface.get(), rects);
    EXPECT_EQ(faults(surface, rects, [&](int x, int y) { return canvas.at(x, y); }), "");
}

// A picture scaled up and down by whole and fractional factors, with black bands: each rectangle
// shows exactly what the whole picture scaled at once shows there.
TEST_P(SurfaceWrite, ScalesEachRectangleAsTheWholePictureIsScaled) {
    const Canvas canvas = pattern(37, 23);
    struct Output {
        int width, height;
    };
    for (const Output o : {Output{61, 40}, Output{74, 46}, Output{29, 31}}) {
        SCOPED_TRACE(std::to_string(o.width) + "x" + std::to_string(o.height));
        const Fit fit = fitInside(37, 23, o.width, o.height);
        std::vector<std::uint32_t> whole(std::size_t(o.width) * std::size_t(o.height));
        scaleInto(canvas.data(), 37, 23, whole.data(), std::size_t(o.width), fit,
                  {fit.x, fit.y, fit.width, fit.height});

        GuardedSurface surface(GetParam(), o.width, o.height);
        ASSERT_TRUE(surface.get()) << SDL_GetError();
        std::vector<SDL_Rect> rects;
        for (const Rect& r : {Rect{3, 2, 1, 1}, Rect{10, 5, 8, 9}, Rect{30, 17, 7, 6}}) {
            const Rect shown = showing(r, fit);
            rects.push_back({shown.x, shown.y, shown.width, shown.height});
        }
        // A scratch buffer smaller than the rectangles grows as they need.
        std::vector<std::uint32_t> scratch(3);
        writeScaledRects(canvas, surface.get(), fit, rects, scratch);
        EXPECT_EQ(faults(surface, rects,
                         [&](int x, int y) { return whole[std::size_t(y) * std::size_t(o.width) + x]; }),
                  "");
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SurfaceWrite, ::testing::ValuesIn(kFormats), formatName);

}  // namespace
}  // namespace platform

// surface_write.cpp -- copying and scaling the back buffer into a surface, converted to its format
#include "platform/sdl/surface_write.h"

#include <SDL.h>

#include "platform/canvas/canvas.h"

namespace platform {

namespace {

// The back buffer is always opaque, so its bytes read the same as the XRGB layout window
// surfaces have: named as that, SDL copies the rows as they are instead of converting pixels.
Uint32 canvasFormatFor(const SDL_Surface* surface) {
    return surface->format->format == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888
                                                             : SDL_PIXELFORMAT_ARGB8888;
}

bool holdsCanvasPixels(const SDL_Surface* surface) {
    const Uint32 format = surface->format->format;
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// Where pixel (x, y) of the surface starts.
Uint8* at(SDL_Surface* surface, int x, int y) {
    return static_cast<Uint8*>(surface->pixels) + std::size_t(y) * std::size_t(surface->pitch) +
           std::size_t(x) * surface->format->BytesPerPixel;
}

class Locked {
public:
    explicit Locked(SDL_Surface* surface) : surface_(surface) {
        if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    }
    ~Locked() {
        if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    SDL_Surface* surface_;
};

}  // namespace

void writeRects(const Canvas& canvas, SDL_Surface* surface, std::span<const SDL_Rect> rects) {
    const Locked locked(surface);
    const Uint32 from = canvasFormatFor(surface);
    for (const SDL_Rect& r : rects) {
        const Pixel* source = canvas.data() + std::size_t(r.y) * std::size_t(canvas.width()) + r.x;
        SDL_ConvertPixels(r.w, r.h, from, source, canvas.width() * 4, surface->format->format,
                          at(surface, r.x, r.y), surface->pitch);
    }
}

void writeScaledRects(const Canvas& canvas, SDL_Surface* surface, const Fit& fit,
                      std::span<const SDL_Rect> rects, std::vector<std::uint32_t>& scratch) {
    const Locked locked(surface);
    if (holdsCanvasPixels(surface)) {
        for (const SDL_Rect& r : rects)
            scaleInto(canvas.data(), canvas.width(), canvas.height(),
                      static_cast<std::uint32_t*>(surface->pixels), std::size_t(surface->pitch) / 4, fit,
                      {r.x, r.y, r.w, r.h});
        return;
    }
    // Any other format: each rectangle scaled on its own into the scratch buffer, whose origin
    // is the rectangle's, then converted into place.
    for (const SDL_Rect& r : rects) {
        if (r.w <= 0 || r.h <= 0) continue;
        const std::size_t pixels = std::size_t(r.w) * std::size_t(r.h);
        if (scratch.size() < pixels) scratch.resize(pixels);
        const Fit shifted{fit.x - r.x, fit.y - r.y, fit.width, fit.height, fit.scale};
        scaleInto(canvas.data(), canvas.width(), canvas.height(), scratch.data(), std::size_t(r.w), shifted,
                  {0, 0, r.w, r.h});
        SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888, scratch.data(), r.w * 4,
                          surface->format->format, at(surface, r.x, r.y), surface->pitch);
    }
}

}  // namespace platform

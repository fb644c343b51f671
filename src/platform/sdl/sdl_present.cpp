// sdl_present.cpp -- showing the back buffer: the window surface or a streaming texture, scaled
// to fit when the window system made the full screen another size than the game
#include <SDL.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/retrace.h"
#include "platform/sdl/sdl_system.h"
#include "platform/sdl/surface_write.h"

namespace platform {

namespace {

std::string sdlError(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

// A fresh window surface is megabytes of untouched memory, and in a virtual machine touching it
// one page fault at a time costs tens of milliseconds at start-up; one request for all the pages
// costs a few. Only a hint: a kernel without it simply faults them in as before.
void populate(void* memory, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // Back to the page start by pointer arithmetic: a pointer made from an integer loses what
    // the compiler knows about where it points.
    const auto offset = reinterpret_cast<std::uintptr_t>(memory) % page;
    madvise(static_cast<char*>(memory) - offset, bytes + offset, MADV_POPULATE_WRITE);
#else
    (void)memory, (void)bytes;
#endif
}

double preciseNowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Only the changed rectangles inside `bounds`, or all of `bounds` when `whole`: into `rects`, kept by
// the caller so that a frame allocates nothing.
std::span<const SDL_Rect> toShow(std::span<const Rect> changed, const SDL_Rect& bounds, bool whole,
                                 std::vector<SDL_Rect>& rects) {
    rects.clear();
    if (whole) {
        rects.push_back(bounds);
        return rects;
    }
    for (const Rect& r : changed) {
        SDL_Rect c{r.x, r.y, r.width, r.height};
        if (SDL_IntersectRect(&c, &bounds, &c)) rects.push_back(c);
    }
    return rects;
}

// The same in output pixels, for a picture of `width` x `height` placed at `fit`; `all` when the
// whole is to be shown.
std::span<const SDL_Rect> toShowFitted(std::span<const Rect> changed, int width, int height, const Fit& fit,
                                       bool whole, const SDL_Rect& all, std::vector<SDL_Rect>& rects) {
    if (whole) {
        rects.assign(1, all);
        return rects;
    }
    toShow(changed, {0, 0, width, height}, false, rects);
    for (SDL_Rect& r : rects) {
        const Rect shown = showing({r.x, r.y, r.w, r.h}, fit);
        r = {shown.x, shown.y, shown.width, shown.height};
    }
    return rects;
}

}  // namespace

std::string SdlSystem::showSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return sdlError("no window surface");
    populate(surface->pixels, std::size_t(surface->pitch) * std::size_t(surface->h));
    SDL_FillRect(surface, nullptr, 0);
    SDL_UpdateWindowSurface(window_);
    return {};
}

std::string SdlSystem::showShared() {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    SDL_Surface* surface = shared_.next(width, height);
    if (!surface) return "no shared-memory buffer for the window (" + shared_.failure() + ")";
    SDL_FillRect(surface, nullptr, 0);
    const SDL_Rect whole{0, 0, width, height};
    shared_.changed({&whole, 1});
    shared_.show();
    return {};
}

std::string SdlSystem::openRenderer(int width, int height) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_) return sdlError("no renderer");
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_) return sdlError("no texture");
    // Scaled to fit, game pixels stay crisp squares.
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RendererInfo info{};
    const bool claimed =
        SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // A driver may say it waits for the retrace and sleep a fixed time instead, or not wait at
    // all; only presents measured one retrace apart are trusted to pace the game.
    std::vector<double> times;
    const int presents = claimed ? retraceSettleIntervals + retraceMeasuredIntervals + 1 : 1;
    for (int n = 0; n < presents; ++n) {
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        times.push_back(preciseNowMs());
    }
    retraceTrusted_ = claimed && presentsFollowRetrace(times);
    // Paced in software, a present that also sleeps for its own idea of a frame would make two
    // waits of every frame.
    if (claimed && !retraceTrusted_) SDL_RenderSetVSync(renderer_, 0);
    return {};
}

bool SdlSystem::fullScreenLost() const {
    const Uint32 flags = SDL_GetWindowFlags(window_);
    return (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0 || (flags & SDL_WINDOW_INPUT_FOCUS) == 0;
}

bool SdlSystem::presentWaitsForRetrace() { return renderer_ && retraceTrusted_ && !fullScreenLost(); }

void SdlSystem::present(const Canvas& canvas, std::span<const Rect> changed) {
    if (!window_) return;
    // While another program has the screen nothing is shown; the caller keeps the pace, and the
    // screen is painted whole when it comes back.
    if (fullScreen_ && fullScreenLost()) {
        showWhole_ = true;
        return;
    }
    if (renderer_) presentRenderer(canvas, changed);
    else presentSurface(canvas, changed);
}

void SdlSystem::presentRenderer(const Canvas& canvas, std::span<const Rect> changed) {
    const int pitch = canvas.width() * 4;
    for (const SDL_Rect& r :
         toShow(changed, {0, 0, canvas.width(), canvas.height()}, showWhole_, rectBuffer_))
        SDL_UpdateTexture(texture_, &r, canvas.data() + std::size_t(r.y) * std::size_t(canvas.width()) + r.x,
                          pitch);
    int outputWidth = 0, outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) {
        outputWidth = canvas.width();
        outputHeight = canvas.height();
    }
    const Fit fit = fullScreen_ ? fitInside(canvas.width(), canvas.height(), outputWidth, outputHeight)
                                : Fit{0, 0, canvas.width(), canvas.height(), 1.0};
    const SDL_Rect to{fit.x, fit.y, fit.width, fit.height};
    // What lies around the picture is black; a present may leave any old frame there.
    if (fit.width != outputWidth || fit.height != outputHeight) SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &to);
    SDL_RenderPresent(renderer_);
    showWhole_ = false;
}

void SdlSystem::presentSurface(const Canvas& canvas, std::span<const Rect> changed) {
    if (shared_.attached()) {
        presentShared(canvas, changed);
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) {
        showWhole_ = true;
        return;
    }
    // A new surface (the window was resized) holds nothing of the frames before.
    if (surface != shownSurface_) showWhole_ = true;
    shownSurface_ = surface;
    if (fullScreen_ && (surface->w != canvas.width() || surface->h != canvas.height())) {
        presentScaled(canvas, surface, changed);
        return;
    }
    const SDL_Rect bounds{0, 0, std::min(canvas.width(), surface->w), std::min(canvas.height(), surface->h)};
    const auto rects = toShow(changed, bounds, showWhole_, rectBuffer_);
    writeRects(canvas, surface, rects);
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
    showWhole_ = false;
}

void SdlSystem::presentScaled(const Canvas& canvas, SDL_Surface* surface, std::span<const Rect> changed) {
    // The surface keeps the last frame, so only what changed is scaled into it again, each part
    // to exactly the pixels the whole picture scaled at once would show.
    const Fit fit = fitInside(canvas.width(), canvas.height(), surface->w, surface->h);
    const SDL_Rect picture{fit.x, fit.y, fit.width, fit.height};
    const auto rects =
        toShowFitted(changed, canvas.width(), canvas.height(), fit, showWhole_, picture, rectBuffer_);
    // What lies around the picture is black.
    if (showWhole_) SDL_FillRect(surface, nullptr, 0);
    writeScaledRects(canvas, surface, fit, rects, scaleBuffer_);
    if (showWhole_) SDL_UpdateWindowSurface(window_);
    else if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
    showWhole_ = false;
}

void SdlSystem::presentShared(const Canvas& canvas, std::span<const Rect> changed) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    SDL_Surface* surface = shared_.next(width, height);
    // Both buffers still with the compositor: this frame is dropped, and the next shown whole. A
    // buffer that could not be made ends the run (displayLost says why).
    if (!surface) {
        showWhole_ = true;
        return;
    }
    const bool scaled = fullScreen_ && (width != canvas.width() || height != canvas.height());
    const Fit fit = scaled
                        ? fitInside(canvas.width(), canvas.height(), width, height)
                        : Fit{0, 0, std::min(canvas.width(), width), std::min(canvas.height(), height), 1.0};
    // What changed, in window pixels; shown whole, the black around a scaled picture too.
    const SDL_Rect window{0, 0, width, height};
    const auto rects =
        toShowFitted(changed, canvas.width(), canvas.height(), fit, showWhole_, window, rectBuffer_);
    shared_.changed(rects);

    // Only what this buffer lacks of the frame is drawn into it.
    const SDL_Rect picture{fit.x, fit.y, fit.width, fit.height};
    const auto draw = [&](SDL_Rect r) {
        if (!SDL_IntersectRect(&r, &picture, &r)) return;
        if (scaled) writeScaledRects(canvas, surface, fit, {&r, 1}, scaleBuffer_);
        else writeRects(canvas, surface, {&r, 1});
    };
    if (shared_.lacksWhole()) {
        if (scaled) SDL_FillRect(surface, nullptr, 0);
        draw(picture);
    } else {
        for (const Rect& r : shared_.lacking()) draw({r.x, r.y, r.width, r.height});
    }
    shared_.show();
    showWhole_ = false;
}

}  // namespace platform

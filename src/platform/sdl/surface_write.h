// surface_write.h -- the back buffer written into an SDL surface of any pixel format, as it is or scaled
#pragma once

#include <SDL_rect.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/sdl/fit.h"

struct SDL_Surface;

namespace platform {

class Canvas;

// Writes each of `rects` (surface pixels, inside both the canvas and the surface) from the same
// place in the canvas, in the surface's own pixel format, bytes a pixel and pitch: an X server of
// 15 or 16 bits a pixel gets two bytes where the back buffer has four.
void writeRects(const Canvas& canvas, SDL_Surface* surface, std::span<const SDL_Rect> rects);

// Fills each of `rects` (surface pixels, inside the picture placed at `fit`) from the canvas scaled
// as scaleInto maps it, so that any part shows what the whole picture scaled at once would. A
// surface in another format than the back buffer's is scaled into `scratch` first, kept by the
// caller so that a frame allocates nothing once it has the size of the largest rectangle.
void writeScaledRects(const Canvas& canvas, SDL_Surface* surface, const Fit& fit,
                      std::span<const SDL_Rect> rects, std::vector<std::uint32_t>& scratch);

}  // namespace platform

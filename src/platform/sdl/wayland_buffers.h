// wayland_buffers.h -- a window's pixels handed straight to the Wayland compositor in shared memory
#pragma once

#include <SDL_rect.h>

#include <span>
#include <string>

#include "platform/sdl/buffer_lag.h"

struct SDL_Surface;
struct SDL_Window;
struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;

namespace platform {

// SDL's Wayland driver offers a window no pixels of its own but through GL, which has no GPU to
// run on in many places and then costs a fair part of a core to copy a frame. Two shared-memory
// buffers the compositor reads as they are cost a copy of the frame and nothing more.
class WaylandBuffers {
public:
    WaylandBuffers() = default;
    ~WaylandBuffers() { detach(); }
    WaylandBuffers(const WaylandBuffers&) = delete;
    WaylandBuffers& operator=(const WaylandBuffers&) = delete;

    // False where the window is not on Wayland or the compositor offers no shared memory.
    bool attach(SDL_Window* window);
    void detach();
    bool attached() const { return shm_ != nullptr; }

    // A surface of width x height to draw the next frame into, or nullptr while the compositor
    // still reads both, or when a buffer of that size could not be made (then failure() says why).
    SDL_Surface* next(int width, int height);
    // Empty until a buffer could not be made; then the call that failed and its reason.
    const std::string& failure() const { return failure_; }
    // The next frame differs from the last shown by `changed`: every buffer now lacks that.
    void changed(std::span<const SDL_Rect> rects);
    // What next()'s surface lacks of the next frame: the whole of it, or these rectangles.
    bool lacksWhole() const { return drawn_ && lag_.lacksWhole(index(drawn_)); }
    std::span<const Rect> lacking() const;
    // Shows what was drawn into next()'s surface, damaging only what changed() was told.
    void show();

private:
    struct Buffer {
        wl_buffer* buffer = nullptr;
        SDL_Surface* pixels = nullptr;  // the shared memory as SDL sees it
        void* memory = nullptr;
        int bytes = 0;
        bool busy = false;  // the compositor may still read it
    };
    static void release(void* data, wl_buffer* buffer);
    bool make(Buffer& b, int width, int height);
    static void drop(Buffer& b);
    int index(const Buffer* b) const { return int(b - buffers_); }

    wl_display* display_ = nullptr;
    wl_surface* surface_ = nullptr;
    wl_event_queue* queue_ = nullptr;  // our own, so SDL's dispatching never runs our callbacks
    wl_shm* shm_ = nullptr;
    Buffer buffers_[BufferLag::buffers];
    BufferLag lag_;            // where each buffer differs from the frame to come
    Buffer* drawn_ = nullptr;  // the one next() handed out
    std::string failure_;
};

}  // namespace platform

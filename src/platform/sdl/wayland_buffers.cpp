// wayland_buffers.cpp -- shared-memory buffers on SDL's Wayland connection, on an event queue of our own
#include "platform/sdl/wayland_buffers.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Binds the compositor's shared-memory global, at version 1, into the wl_shm pointer that attach
// passes as data. Every other global is ignored, so the pointer stays null when none matches.
void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t /*version*/) {
    if (std::strcmp(interface, wl_shm_interface.name) == 0)
        *static_cast<wl_shm**>(data) =
            static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}

// Globals that go away are ignored, but the listener still needs a function for them.
void onGlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener{onGlobal, onGlobalRemoved};

}  // namespace

// The compositor has stopped reading this buffer, so next() may hand it out again; the listener
// data is the Buffer itself.
void WaylandBuffers::release(void* data, wl_buffer* /*buffer*/) { static_cast<Buffer*>(data)->busy = false; }

bool WaylandBuffers::attach(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
    display_ = info.info.wl.display;
    surface_ = info.info.wl.surface;
    // The registry is made through a wrapper bound to queue_, so its events land on this queue
    // alone. The roundtrip dispatches only that queue, and by its end onGlobal has seen every
    // global already announced.
    queue_ = wl_display_create_queue(display_);
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_);
    wl_registry* registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    wl_registry_add_listener(registry, &registryListener, &shm_);
    wl_display_roundtrip_queue(display_, queue_);
    wl_registry_destroy(registry);
    // Without shared memory, detach gives the queue back and clears every field, so attached()
    // stays false.
    if (!shm_) detach();
    return shm_ != nullptr;
}

void WaylandBuffers::detach() {
    for (Buffer& b : buffers_) {
        drop(b);
        // A dropped buffer counts as remade, so it lacks the whole frame when it is next handed
        // out.
        lag_.remade(index(&b));
    }
    if (shm_) wl_shm_destroy(shm_);
    if (queue_) wl_event_queue_destroy(queue_);
    shm_ = nullptr;
    queue_ = nullptr;
    failure_.clear();
    display_ = nullptr;
    surface_ = nullptr;
    drawn_ = nullptr;
}

void WaylandBuffers::drop(Buffer& b) {
    // The surface points into the mapping, so it goes first; resetting to Buffer{} also clears
    // busy.
    if (b.pixels) SDL_FreeSurface(b.pixels);
    if (b.buffer) wl_buffer_destroy(b.buffer);
    if (b.memory) munmap(b.memory, std::size_t(b.bytes));
    b = Buffer{};
}

bool WaylandBuffers::make(Buffer& b, int width, int height) {
    drop(b);
    const int pitch = width * 4;
    // Four bytes per pixel: 640 by 480 gives a pitch of 2560 and 1,228,800 bytes.
    b.bytes = pitch * height;
    // Each call that fails says why in errno; the player hears it in the call's own words.
    const auto failed = [&](const char* call) {
        failure_ = std::string(call) + ": " + std::strerror(errno);
        return false;
    };
    const int fd = memfd_create("craterduel-frame", MFD_CLOEXEC);
    if (fd < 0) return failed("memfd_create");
    if (ftruncate(fd, b.bytes) != 0) {
        failed("ftruncate");
        close(fd);
        return false;
    }
    b.memory = mmap(nullptr, std::size_t(b.bytes), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (b.memory == MAP_FAILED) {
        failed("mmap");
        // Nulled so that drop never unmaps MAP_FAILED.
        b.memory = nullptr;
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, b.bytes);
    b.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, pitch, WL_SHM_FORMAT_XRGB8888);
    // The buffer outlives its pool, and the mapping keeps the memory reachable once the descriptor
    // is closed.
    wl_shm_pool_destroy(pool);
    close(fd);
    static const wl_buffer_listener listener{release};
    wl_buffer_add_listener(b.buffer, &listener, &b);
    // XRGB8888 as the compositor reads it is SDL's RGB888: the back buffer's rows copy as they are.
    b.pixels = SDL_CreateRGBSurfaceWithFormatFrom(b.memory, width, height, 32, pitch, SDL_PIXELFORMAT_RGB888);
    if (!b.pixels) failure_ = std::string("SDL: ") + SDL_GetError();
    return b.pixels != nullptr;
}

SDL_Surface* WaylandBuffers::next(int width, int height) {
    // Runs release events already waiting on queue_, so the busy flags are current before one is
    // chosen.
    wl_display_dispatch_queue_pending(display_, queue_);
    drawn_ = nullptr;
    for (Buffer& b : buffers_) {
        if (b.busy) continue;
        // The first buffer not busy is used; a size change remakes it. When both are busy the
        // result is null and failure_ is left as it was.
        if (!b.pixels || b.pixels->w != width || b.pixels->h != height) {
            lag_.remade(index(&b));
            if (!make(b, width, height)) return nullptr;
        }
        drawn_ = &b;
        return b.pixels;
    }
    return nullptr;
}

void WaylandBuffers::changed(std::span<const SDL_Rect> rects) {
    for (const SDL_Rect& r : rects) lag_.changed({r.x, r.y, r.w, r.h});
}

std::span<const Rect> WaylandBuffers::lacking() const {
    if (!drawn_) return {};
    return lag_.lacking(index(drawn_));
}

void WaylandBuffers::show() {
    if (!drawn_) return;
    // The damage covers only what the lag says changed. The flush sends the commit without waiting
    // for SDL, and the buffer stays busy until release.
    wl_surface_attach(surface_, drawn_->buffer, 0, 0);
    lag_.shown(index(drawn_),
               [&](const Rect& r) { wl_surface_damage_buffer(surface_, r.x, r.y, r.width, r.height); });
    wl_surface_commit(surface_);
    wl_display_flush(display_);
    drawn_->busy = true;
    drawn_ = nullptr;
}

}  // namespace platform

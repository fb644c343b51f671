// sdl_events.cpp -- SDL's window and pad events handed to the input model, pointer positions in game pixels
#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

#include "platform/input.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_system.h"

namespace platform {

namespace {

// After these the window system may show, or hold, less than the last frame: uncovered, mapped
// again, restored from an icon, resized, or given back the focus (a full screen regained).
bool losesPicture(Uint8 windowEvent) {
    switch (windowEvent) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_FOCUS_GAINED: return true;
        default: return false;
    }
}

}  // namespace

// Where the picture is scaled, the pointer is in game pixels all the same. Pointer positions
// are in the window's own units, which need not be the pixels the renderer draws.
void SdlSystem::updateFit() {
    if (!fullScreen_ || !window_) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    fit_ = fitInside(width_, height_, width, height);
}

std::vector<int> SdlSystem::keysDownNow() const {
    return focus_.attached() ? focus_.keysDown() : keysSdlHolds();
}

void SdlSystem::pumpEvents(Input& input) {
    updateFit();
    const auto pointer = [&](int x, int y) {
        input.pointerMoved(toPicture(x, fit_.x, fit_.scale), toPicture(y, fit_.y, fit_.scale));
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                input.keyEvent(virtualKey(e.key.keysym.sym), e.type == SDL_KEYDOWN, e.key.repeat != 0);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                placedPointer_.reset();
                pointer(e.button.x, e.button.y);
                input.buttonEvent(mouseButton(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
                break;
            case SDL_MOUSEMOTION: pointer(e.motion.x, e.motion.y); break;
            case SDL_WINDOWEVENT:
                if (losesPicture(e.window.event)) showWhole_ = true;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && placedPointer_)
                    movePointer(placedPointer_->x, placedPointer_->y);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                    (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !focus_.attached()))
                    input.focusChanged(keysDownNow());
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) pads_.focusGained(input);
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                showWhole_ = true;  // texture contents may be gone
                break;
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
            case SDL_CONTROLLERDEVICEREMAPPED:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            case SDL_CONTROLLERAXISMOTION: pads_.handle(e, input); break;
            case SDL_SYSWMEVENT:
                if (e.syswm.msg->subsystem == SDL_SYSWM_X11) focus_.handle(e.syswm.msg->msg.x11.event, input);
                break;
            default:
                // Quit requests (the close box, Alt+F4) are ignored: only Escape ends the game. A
                // compositor that went away sends one too; the display watch tells that apart.
                break;
        }
    }
    // A key held through a focus change may be let go without any event reaching us.
    if (input.hasStaleKeys()) input.keepStale(keysDownNow());
    if (const std::string notices = input.takePadNotices(); !notices.empty()) writeError(notices);
}

}  // namespace platform

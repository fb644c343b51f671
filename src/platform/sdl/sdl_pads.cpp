// sdl_pads.cpp -- controller events into pad states: buttons by position, sticks as reals
#include "platform/sdl/sdl_pads.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/input.h"

namespace platform {

namespace {

std::optional<PadButton> padButton(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::south;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::east;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::west;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::north;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::back;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::start;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::right;
        default: return std::nullopt;
    }
}

// The axis of the state an SDL axis moves; triggers move none.
float* stickAxis(PadState& state, int axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return &state.leftStick.x;
        case SDL_CONTROLLER_AXIS_LEFTY: return &state.leftStick.y;
        case SDL_CONTROLLER_AXIS_RIGHTX: return &state.rightStick.x;
        case SDL_CONTROLLER_AXIS_RIGHTY: return &state.rightStick.y;
        default: return nullptr;
    }
}

// The whole state as SDL holds it now, for a pad just opened or mapped anew.
PadState readState(SDL_GameController* controller) {
    PadState state;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        if (const auto button = padButton(b))
            state[*button] = SDL_GameControllerGetButton(controller, SDL_GameControllerButton(b)) != 0;
    }
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
        if (float* axis = stickAxis(state, a))
            *axis = axisFromInt16(SDL_GameControllerGetAxis(controller, SDL_GameControllerAxis(a)));
    }
    return state;
}

// What stays the same when the same pad comes back: its make (SDL's GUID) and, where the pad
// reports one, its serial number.
std::string identityOf(SDL_GameController* controller) {
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(SDL_GameControllerGetJoystick(controller)), guid,
                              sizeof guid);
    std::string identity = guid;
    if (const char* serial = SDL_GameControllerGetSerial(controller); serial && *serial)
        identity += std::string("/") + serial;
    return identity;
}

}  // namespace

void SdlPads::start() {
    // Buttons by where they sit: with labels, SDL would swap the face buttons of pads printed
    // the other way round, and west would fire east on them.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    // No pad moves a fighter while another program has the focus, whatever the environment says.
    SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0", SDL_HINT_OVERRIDE);
    // Without a pad layer the keyboard still plays: nothing more to do.
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void SdlPads::stop() {
    for (const Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

void SdlPads::openNew(Input& input) {
    // The device index an arrival names may be stale by the time it is read (a pad that came and
    // went at once shifts the others), and SDL announces pads present at start-up more than once:
    // every controller not yet open is opened, whichever arrival it was.
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_IsGameController(index) && !find(SDL_JoystickGetDeviceInstanceID(index))) open(index, input);
    }
}

void SdlPads::open(int deviceIndex, Input& input) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return;  // gone again before it could be opened
    const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (id < 0 || find(id)) {
        SDL_GameControllerClose(controller);
        return;
    }
    const char* name = SDL_GameControllerName(controller);
    pads_.push_back(Pad{controller, id, readState(controller)});
    input.padConnected(id, name ? name : "", identityOf(controller));
    input.padChanged(id, pads_.back().state);
}

void SdlPads::focusGained(Input& input) {
    // SDL drops presses while another window has the focus; some drivers report a button still
    // held as a fresh press once the focus is back, others never do. Brought up to date now, the
    // state SDL holds is the one the pads came back in, and nothing of it counts until let go.
    if (!started_) return;
    SDL_GameControllerUpdate();
    for (Pad& pad : pads_) {
        pad.state = readState(pad.controller);
        input.padStateAtFocus(pad.id, pad.state);
    }
}

SdlPads::Pad* SdlPads::find(int id) {
    const auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == id; });
    return it == pads_.end() ? nullptr : &*it;
}

void SdlPads::handle(const SDL_Event& event, Input& input) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: openNew(input); break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (Pad* pad = find(event.cdevice.which)) {
                SDL_GameControllerClose(pad->controller);
                std::erase_if(pads_, [&](const Pad& p) { return p.id == event.cdevice.which; });
                input.padDisconnected(event.cdevice.which);
            }
            break;
        case SDL_CONTROLLERDEVICEREMAPPED:
            if (Pad* pad = find(event.cdevice.which)) {
                pad->state = readState(pad->controller);
                input.padChanged(pad->id, pad->state);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            // Each change in the order it came, as keys are: a press and release between two
            // frames still counts as a press.
            Pad* pad = find(event.cbutton.which);
            const auto button = padButton(event.cbutton.button);
            if (pad && button) {
                pad->state[*button] = event.cbutton.state == SDL_PRESSED;
                input.padChanged(pad->id, pad->state);
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            Pad* pad = find(event.caxis.which);
            float* axis = pad ? stickAxis(pad->state, event.caxis.axis) : nullptr;
            if (axis) {
                *axis = axisFromInt16(event.caxis.value);
                input.padChanged(pad->id, pad->state);
            }
            break;
        }
        default: break;
    }
}

}  // namespace platform

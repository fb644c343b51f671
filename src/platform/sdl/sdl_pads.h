// sdl_pads.h -- SDL's game controllers handed to the input model as pads by position
#pragma once

#include <vector>

#include "platform/gamepad.h"

union SDL_Event;
struct _SDL_GameController;  // NOLINT(bugprone-reserved-identifier): SDL's own name

namespace platform {

class Input;

// Through SDL's game controller layer and its mapping database, so that any pad SDL knows reads
// the same: the bottom face button is south whatever is printed on it.
class SdlPads {
public:
    // Once SDL's video runs. Pads already plugged in arrive as events at the first pump.
    void start();
    // Closes every pad, before SDL itself is shut down.
    void stop();
    // The focus is back with the game: SDL reads the pads again, and what they hold now counts as
    // held through the change.
    void focusGained(Input& input);
    // Hands a controller event (SDL_CONTROLLER*) to the input model.
    void handle(const SDL_Event& event, Input& input);

private:
    struct Pad {
        _SDL_GameController* controller;
        int id;  // SDL's instance id, never reused while SDL runs
        PadState state;
    };
    void openNew(Input& input);
    void open(int deviceIndex, Input& input);
    Pad* find(int id);

    bool started_ = false;
    std::vector<Pad> pads_;
};

}  // namespace platform

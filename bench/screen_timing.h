// screen_timing.h -- how soon a press shows in the game's window: the pixels around the red fighter
// of an 800x600 arena read back from the X server until they change, and the figures of many presses
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <random>
#include <vector>

namespace bench {

// `press(true)` at a random moment of the 60 Hz cadence, once the area has settled, then the area
// read until it differs; `press(false)` after. Milliseconds, or -1 when nothing showed in half a
// second.
double pressToScreen(Display* x, Window w, const std::function<void(bool)>& press, std::mt19937& random);

struct Figures {
    double median = -1, p90 = -1;
    int missed = 0;
};
Figures summarise(std::vector<double> ms);

}  // namespace bench

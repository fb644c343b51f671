// screen_timing.cpp -- how soon a press shows in the game's window, and the figures of many presses
#include "screen_timing.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Around the red fighter of an 800x600 arena (centre 720, 300): its cross and health, and the
// first 80 pixels a shot fired left flies through.
constexpr int areaX = 640, areaY = 268, areaWidth = 160, areaHeight = 64;

std::vector<char> readArea(Display* x, Window w) {
    XImage* image = XGetImage(x, w, areaX, areaY, areaWidth, areaHeight, AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<char> pixels(image->data, image->data + std::size_t(image->bytes_per_line) * areaHeight);
    XDestroyImage(image);
    return pixels;
}

// Waits until the area has shown the same pixels for 50 ms: the last shot has flown out of it
// and its crater, if any, is drawn. Returns those pixels.
std::vector<char> settledArea(Display* x, Window w) {
    auto last = readArea(x, w);
    for (auto since = Clock::now(); msSince(since) < 50;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto now = readArea(x, w);
        if (now != last) last = std::move(now), since = Clock::now();
    }
    return last;
}

}  // namespace

double pressToScreen(Display* x, Window w, const std::function<void(bool)>& press, std::mt19937& random) {
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution(100000, 300000)(random)));
    const auto before = settledArea(x, w);
    // So the press lands anywhere in the 60 Hz cadence.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution(0, 16667)(random)));
    const auto pressed = Clock::now();
    press(true);
    double ms = -1;
    while (msSince(pressed) < 500) {
        if (readArea(x, w) != before) {
            ms = msSince(pressed);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    press(false);
    return ms;
}

Figures summarise(std::vector<double> ms) {
    Figures f;
    f.missed = int(std::count(ms.begin(), ms.end(), -1.0));
    std::erase(ms, -1.0);
    if (ms.empty()) return f;
    std::sort(ms.begin(), ms.end());
    f.median = ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    f.p90 = ms[std::min(ms.size() - 1, std::size_t(0.9 * double(ms.size())))];
    return f;
}

}  // namespace bench

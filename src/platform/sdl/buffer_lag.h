// buffer_lag.h -- where each of two buffers handed to a compositor is behind the frame to come, and
// what showing a frame damages
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "platform/rect.h"

namespace platform {

// The compositor may still read one buffer while the other is drawn, so a buffer can hold a frame
// from before the last one shown: each is drawn only where it is behind. Kept apart from the
// buffers themselves, so a test can drive it with buffers of its own.
class BufferLag {
public:
    static constexpr int buffers = 2;
    // Beyond this many rectangles one box holding them all costs less to track and little more
    // to draw.
    static constexpr std::size_t mostTracked = 16;

    BufferLag() {
        // So that showing frames allocates nothing.
        for (Lag& lag : lags_) lag.rects.reserve(mostTracked);
        damage_.reserve(64);
    }

    // `buffer` was made anew: it holds nothing of any frame.
    void remade(int buffer) {
        lags_[buffer].rects.clear();
        lags_[buffer].whole = true;
    }
    // The next frame differs from the one last shown by `r`: every buffer now lacks it, and showing
    // the frame damages it.
    void changed(const Rect& r) {
        damage_.push_back(r);
        for (Lag& lag : lags_) {
            if (lag.whole) continue;
            if (lag.rects.size() < mostTracked) {
                lag.rects.push_back(r);
                continue;
            }
            Rect all = r;
            for (const Rect& l : lag.rects) all = boundingBox(all, l);
            lag.rects.assign(1, all);
        }
    }
    // What `buffer` lacks of the next frame: the whole of it, or these rectangles.
    bool lacksWhole(int buffer) const { return lags_[buffer].whole; }
    std::span<const Rect> lacking(int buffer) const { return lags_[buffer].rects; }
    // `buffer`, drawn where it lacked, shows the frame and lacks nothing now. Hands `damage` each
    // rectangle the frame changed: exactly those, however many.
    template <class Damage>
    void shown(int buffer, Damage&& damage) {
        lags_[buffer].rects.clear();
        lags_[buffer].whole = false;
        for (const Rect& r : damage_) damage(r);
        damage_.clear();
    }

private:
    // An empty rectangle (a game pixel a shrunk picture shows nowhere) adds nothing to the box.
    static Rect boundingBox(const Rect& a, const Rect& b) {
        if (a.width <= 0 || a.height <= 0) return b;
        if (b.width <= 0 || b.height <= 0) return a;
        const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
        const int right = std::max(a.x + a.width, b.x + b.width),
                  bottom = std::max(a.y + a.height, b.y + b.height);
        return {left, top, right - left, bottom - top};
    }

    struct Lag {
        std::vector<Rect> rects;
        bool whole = true;
    };
    Lag lags_[buffers];
    std::vector<Rect> damage_;  // what the frame to come changed
};

}  // namespace platform

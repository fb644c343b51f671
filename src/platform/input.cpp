// input.cpp -- press counting and focus handling for keys, mouse buttons and gamepads
#include "platform/input.h"

#include <algorithm>

namespace platform {

bool Input::keyDown(int key) {
    pump();
    return validKey(key) && heldBy(key, nullptr);
}

int Input::keyHits(int key) {
    pump();
    if (!validKey(key)) return 0;
    int n = hits_[key];
    hits_[key] = 0;
    return n;
}

bool Input::mouseDown(int button) {
    pump();
    return validButton(button) && buttonHeld_[button];
}

int Input::mouseHits(int button) {
    pump();
    if (!validButton(button)) return 0;
    int n = buttonHits_[button];
    buttonHits_[button] = 0;
    return n;
}

int Input::mouseX() {
    pump();
    return x_;
}

int Input::mouseY() {
    pump();
    return y_;
}

void Input::keyEvent(int key, bool down, bool repeat) {
    if (!validKey(key)) return;
    if (!down) {
        held_[key] = false;
        stale_[key] = false;
        return;
    }
    // A key that was down across a focus change stays dead until it is let go.
    if (stale_[key] || repeat || held_[key]) return;
    held_[key] = true;
    if (!std::any_of(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.keys[key]; })) ++hits_[key];
}

void Input::buttonEvent(int button, bool down) {
    if (!validButton(button)) return;
    if (down && !buttonHeld_[button]) ++buttonHits_[button];
    buttonHeld_[button] = down;
}

void Input::pointerMoved(int x, int y) {
    x_ = x;
    y_ = y;
}

void Input::focusChanged(std::span<const int> keysStillDown) {
    held_.fill(false);
    hits_.fill(0);
    buttonHeld_.fill(false);
    buttonHits_.fill(0);
    stale_.fill(false);
    for (int key : keysStillDown)
        if (validKey(key)) stale_[key] = true;
    forgetPads();
}

bool Input::hasStaleKeys() const {
    for (bool stale : stale_)
        if (stale) return true;
    return false;
}

void Input::keepStale(std::span<const int> keysStillDown) {
    std::array<bool, keyCount> down{};
    for (int key : keysStillDown)
        if (validKey(key)) down[key] = true;
    for (int key = 0; key < keyCount; ++key) stale_[key] = stale_[key] && down[key];
}

void Input::reset() {
    held_.fill(false);
    stale_.fill(false);
    hits_.fill(0);
    buttonHeld_.fill(false);
    buttonHits_.fill(0);
    x_ = 0;
    y_ = 0;
    forgetPads();
}

void Input::padConnected(int pad, std::string_view name, std::string_view identity) {
    padDisconnected(pad);  // a backend that says it twice lost a leave on the way
    seats_.connect(pad, name, identity);
    pads_.push_back(Pad{pad, {}, {}, {}});
}

void Input::padChanged(int pad, const PadState& state) {
    Pad* p = findPad(pad);
    if (!p) return;
    p->controls = padControls(state);
    p->stale &= p->controls;
    holdPadKeys(*p);
}

void Input::padStateAtFocus(int pad, const PadState& state) {
    Pad* p = findPad(pad);
    if (!p) return;
    p->controls = padControls(state);
    p->stale = p->controls;
    holdPadKeys(*p);
}

void Input::padDisconnected(int pad) {
    // Whatever the pad held goes with it.
    std::erase_if(pads_, [&](const Pad& p) { return p.id == pad; });
    const int promoted = seats_.leave(pad);
    // The pad that waited takes over a fighter: what it was pressing while it waited is not meant
    // for that fighter, so it counts once let go.
    if (Pad* p = findPad(promoted)) {
        p->stale = p->controls;
        holdPadKeys(*p);
    }
}

Input::Pad* Input::findPad(int pad) {
    const auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == pad; });
    return it == pads_.end() ? nullptr : &*it;
}

void Input::holdPadKeys(Pad& pad) {
    const KeySet now = padKeys(pad.controls & ~pad.stale, seats_.seatOf(pad.id));
    const KeySet fresh = now & ~pad.keys;
    if (fresh.any()) {
        for (int key = 0; key < keyCount; ++key)
            if (fresh[std::size_t(key)] && !heldBy(key, &pad)) ++hits_[key];
    }
    pad.keys = now;
}

bool Input::heldBy(int key, const Pad* skip) const {
    if (held_[key]) return true;
    return std::any_of(pads_.begin(), pads_.end(), [&](const Pad& p) { return &p != skip && p.keys[key]; });
}

void Input::forgetPads() {
    for (Pad& p : pads_) {
        p.stale = p.controls;
        p.keys.reset();
    }
}

}  // namespace platform

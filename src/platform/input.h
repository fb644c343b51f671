// input.h -- keyboard, mouse and gamepad state keyed by virtual-key numbers, fed by the backend's events
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gamepad.h"

namespace platform {

// Virtual-key numbers the game uses; letters are their upper-case character codes.
namespace vk {
constexpr int escape = 27;
constexpr int left = 37;
constexpr int up = 38;
constexpr int right = 39;
constexpr int down = 40;
}  // namespace vk

constexpr int mouseLeft = 1;
constexpr int mouseRight = 2;
constexpr int mouseMiddle = 3;

// Every query first asks the backend to hand over its pending window events (the pump), so
// the game sees input as fresh as the moment it asks, and at least once per frame.
//
// The keyboard and each gamepad are separate sources of the same virtual keys: a gamepad in a
// fighter's seat holds that fighter's keys (gamepad.h has the mapping). A key is down while any
// source holds it, and a press counts in keyHits only when it is held anew by a source while no
// other source held it, so a walk key held on the keyboard and on a pad walks until both let go.
//
// What a backend does with pads: once a pad is connected (at start-up too), padConnected with
// a number of its own for it (never two connected pads with one number), the name the pad gives
// and an identity that stays the same when that pad comes back (empty if it cannot tell); then
// padChanged with the pad's whole state whenever it may have changed, at the latest when the pump
// runs, so a pad is read as late as the keys; padDisconnected once it is gone. After each pump it
// writes takePadNotices() to its error stream, as it is. It reads no pad while another program
// has the focus, and calls focusChanged as for keys; the model forgets what the pads held then.
// When the focus is back and the backend can read its pads again, padStateAtFocus for each, with
// the state they are in, as a backend that reads none while away cannot know what was pressed.
class Input {
public:
    static constexpr int keyCount = 256;
    static constexpr int buttonCount = 8;
    static_assert(KeySet().size() == keyCount, "a pad holds keys by the same numbers");

    void setPump(std::function<void()> pump) { pump_ = std::move(pump); }

    // Queries.
    bool keyDown(int key);
    int keyHits(int key);  // presses since the last call for this key; clears the count
    bool mouseDown(int button);
    int mouseHits(int button);
    int mouseX();
    int mouseY();

    // Events from the backend.
    void keyEvent(int key, bool down, bool repeat);
    void buttonEvent(int button, bool down);
    void pointerMoved(int x, int y);
    // Focus moved to another program's window or back: everything held or uncounted is
    // forgotten, and the keys still physically down stay ignored until they are let go; so do
    // the buttons and pushed sticks of every pad, until the pad reports them let go.
    void focusChanged(std::span<const int> keysStillDown);
    // Keys ignored since a focus change, until the backend sees them physically let go (the
    // release itself may never come as an event).
    bool hasStaleKeys() const;
    void keepStale(std::span<const int> keysStillDown);
    // Forgets what is held and counted; the pads stay connected, in their seats, and what they
    // hold now counts once let go and pressed again.
    void reset();

    // Gamepads from the backend, as described above. Calls for a pad not connected do nothing.
    void padConnected(int pad, std::string_view name, std::string_view identity);
    void padChanged(int pad, const PadState& state);
    // The pad's state as the focus came back: what it holds then was held through the change or
    // pressed while away, and counts only once let go and pressed again.
    void padStateAtFocus(int pad, const PadState& state);
    void padDisconnected(int pad);
    // One line per pad that came, went or changed fighter since the last call, each ending in a
    // line feed (see PadSeats); empty when nothing happened.
    std::string takePadNotices() { return seats_.takeNotices(); }
    Seat padSeat(int pad) const { return seats_.seatOf(pad); }

private:
    void pump() {
        if (pump_) pump_();
    }
    static bool validKey(int key) { return key >= 0 && key < keyCount; }
    static bool validButton(int b) { return b >= 0 && b < buttonCount; }

    struct Pad {
        int id;
        PadControls controls;  // what the pad does now
        PadControls stale;     // held through a focus change or a change of seat: ignored until let go
        KeySet keys;           // what it holds for its fighter
    };
    Pad* findPad(int pad);
    // Works out the keys the pad holds now, counting those it newly holds that no other source did.
    void holdPadKeys(Pad& pad);
    // Held by the keyboard or by any pad but `skip`.
    bool heldBy(int key, const Pad* skip) const;
    void forgetPads();

    std::function<void()> pump_;
    std::array<bool, keyCount> held_{};  // by the keyboard
    std::array<bool, keyCount> stale_{};
    std::array<int, keyCount> hits_{};
    std::array<bool, buttonCount> buttonHeld_{};
    std::array<int, buttonCount> buttonHits_{};
    std::vector<Pad> pads_;
    PadSeats seats_;
    int x_ = 0;
    int y_ = 0;
};

}  // namespace platform

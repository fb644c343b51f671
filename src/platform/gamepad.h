// gamepad.h -- a gamepad as every backend hands it over: buttons by position, sticks as reals,
// the dead zone, which fighter a pad drives, the keys it holds for that fighter, and the lines
// that tell the player
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Buttons by where they sit, not by what is printed on them: the face buttons south, east,
// west and north of each other, Back (Select) and Start, and the four arms of the D-pad.
enum class PadButton : std::uint8_t { south, east, west, north, back, start, up, down, left, right };
constexpr int padButtonCount = 10;

// A stick as reals in -1..1: x grows to the right, y downwards. A backend may hand over any
// float; NaN reads as centred and anything beyond the range as the range's end.
struct Stick {
    float x = 0;
    float y = 0;
};

// One pad's whole state at one moment.
struct PadState {
    std::array<bool, padButtonCount> buttons{};
    Stick leftStick;
    Stick rightStick;

    bool& operator[](PadButton b) { return buttons[static_cast<std::size_t>(b)]; }
    bool operator[](PadButton b) const { return buttons[static_cast<std::size_t>(b)]; }
};

// A signed 16-bit axis (SDL, XInput) as a real; -32768 and 32767 both reach the end.
float axisFromInt16(int value);

// How far a stick must be pushed, as a share of its full travel, before it counts. A resting
// stick, even a worn one, stays well inside it.
constexpr float stickDeadZone = 0.4f;

// What a pad does once the dead zone has been applied, one bit each: its ten buttons (in
// PadButton's order), then the four ways the left stick walks (left, right, up, down), then the
// four ways the right stick aims. These are what a focus change makes stale, so a stick held
// through the change counts only once it has been let back inside the dead zone.
using PadControls = std::bitset<padButtonCount + 8>;
PadControls padControls(const PadState& state);

// The fighter a pad drives. A pad that finds both taken waits.
enum class Seat : std::uint8_t { waiting, red, cyan };
std::string_view seatName(Seat seat);

// The virtual keys (as Input numbers them) a pad in `seat` holds with these controls: the D-pad
// and the left stick walk, the face buttons and the right stick fire the way they point, and
// Start with Back holds Escape. A waiting pad holds nothing.
using KeySet = std::bitset<256>;
KeySet padKeys(const PadControls& controls, Seat seat);

// Who drives which fighter: the first pad to arrive drives red, the second cyan, and a third
// waits until one of those leaves, then takes the fighter that was freed. A pad that comes back
// (the same identity) takes the fighter it last drove when that one is free. Each change adds one
// line for the player to `notices()`.
class PadSeats {
public:
    // `pad` is the backend's own number for a connected pad; `identity` is what the same pad
    // hands over each time it comes (empty when the backend cannot tell, and then nothing is
    // remembered); two pads of one make may share both name and identity.
    Seat connect(int pad, std::string_view name, std::string_view identity);
    // The pad's fighter goes to the pad that has waited longest; that pad is returned, or -1.
    int leave(int pad);
    Seat seatOf(int pad) const;
    bool connected(int pad) const;
    // The lines since the last call, each ending in a line feed; cleared by asking.
    std::string takeNotices();

private:
    struct Entry {
        int pad;
        std::string name;
        std::string identity;
        Seat seat;
    };
    Seat freeSeat(std::string_view identity) const;
    void seat(Entry& entry, Seat seat);
    Entry* find(int pad);
    const Entry* find(int pad) const;

    std::vector<Entry> pads_;  // in order of arrival
    struct Memory {
        std::string identity;
        Seat seat;
    };
    std::vector<Memory> remembered_;  // the latest last
    std::string notices_;
};

// The lines a player reads on the error stream, one per event, with the pad's own name made
// safe to print (control characters and broken UTF-8 become '?', a long name is cut short).
std::string padDrivesText(std::string_view name, Seat seat);
std::string padWaitsText(std::string_view name);
std::string padLeftText(std::string_view name, Seat seat);

}  // namespace platform

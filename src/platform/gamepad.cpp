// gamepad.cpp -- dead zone, seats, the keys a pad holds for its fighter, and the player's notices
#include "platform/gamepad.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/input.h"

namespace platform {

namespace {

// Where each control sits in PadControls.
constexpr std::size_t walkLeft = padButtonCount, walkRight = walkLeft + 1, walkUp = walkLeft + 2,
                      walkDown = walkLeft + 3;
constexpr std::size_t aimLeft = walkLeft + 4, aimRight = aimLeft + 1, aimUp = aimLeft + 2,
                      aimDown = aimLeft + 3;

float clean(float v) {
    if (std::isnan(v)) return 0.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

struct Directions {
    bool left = false, right = false, up = false, down = false;
};

// Beyond the dead zone the stick's circle is cut into eight equal sectors: an axis counts when
// it carries at least sin(22.5 degrees) of the push, so a diagonal holds two directions as two
// keys would, and a push a little off straight still holds only one.
Directions walkDirections(Stick s) {
    constexpr float sectorEdge = 0.38268343f;
    const float x = clean(s.x), y = clean(s.y);
    const float push = std::hypot(x, y);
    if (push <= stickDeadZone) return {};
    return {x <= -sectorEdge * push, x >= sectorEdge * push, y <= -sectorEdge * push, y >= sectorEdge * push};
}

// Shots fly along four axes only, so the aiming stick fires along the axis it is pushed
// furthest along, never two ways at once.
Directions aimDirection(Stick s) {
    const float x = clean(s.x), y = clean(s.y);
    if (std::hypot(x, y) <= stickDeadZone) return {};
    if (std::abs(x) >= std::abs(y)) return {x < 0, x >= 0, false, false};
    return {false, false, y < 0, y >= 0};
}

struct SeatKeys {
    int left, right, up, down;
    int fireLeft, fireUp, fireRight, fireDown;
};

// The fighters' own keys (src/combat/fighter.cpp).
constexpr SeatKeys redKeys{vk::left, vk::right, vk::up, vk::down, 'J', 'I', 'L', 'K'};
constexpr SeatKeys cyanKeys{'F', 'H', 'T', 'G', 'A', 'W', 'D', 'S'};

// The length of the UTF-8 sequence a lead byte opens, or 0 for a byte that opens none.
std::size_t sequenceLength(unsigned lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead < 0xE0) return 2;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xF0 && lead < 0xF5) return 4;
    return 0;
}

// The character at `at` if a well-formed sequence is there: no overlong form, no UTF-16
// surrogate, nothing past U+10FFFF.
std::optional<char32_t> characterAt(std::string_view text, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    if (length == 0 || at + length > text.size()) return std::nullopt;
    constexpr unsigned leadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = byte(0) & leadBits[length];
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return std::nullopt;
        code = code << 6 | (byte(k) & 0x3F);
    }
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) return std::nullopt;
    return code;
}

// A name as the pad reports it may hold anything, terminal escape sequences included: control
// characters and broken UTF-8 become '?', and a long name is cut short.
std::string printable(std::string_view name) {
    constexpr int longest = 64;  // characters
    std::string out;
    std::size_t i = 0;
    for (int shown = 0; i < name.size() && shown < longest; ++shown) {
        const std::size_t length = sequenceLength(static_cast<unsigned char>(name[i]));
        const std::optional<char32_t> code = characterAt(name, i, length);
        if (!code) {
            out += '?';
            ++i;
            continue;
        }
        const bool control = *code < 0x20 || (*code >= 0x7F && *code < 0xA0);
        if (control) {
            out += '?';
        } else {
            out.append(name.substr(i, length));
        }
        i += length;
    }
    if (i < name.size()) out += "...";
    return out;
}

std::string padCalled(std::string_view name) {
    if (name.empty()) return "craterduel: gamepad (no name)";
    return "craterduel: gamepad \"" + printable(name) + "\"";
}

}  // namespace

float axisFromInt16(int value) { return clean(float(value) / 32767.0f); }

PadControls padControls(const PadState& state) {
    PadControls c;
    for (std::size_t b = 0; b < padButtonCount; ++b) c[b] = state.buttons[b];
    const Directions walk = walkDirections(state.leftStick);
    c[walkLeft] = walk.left;
    c[walkRight] = walk.right;
    c[walkUp] = walk.up;
    c[walkDown] = walk.down;
    const Directions aim = aimDirection(state.rightStick);
    c[aimLeft] = aim.left;
    c[aimRight] = aim.right;
    c[aimUp] = aim.up;
    c[aimDown] = aim.down;
    return c;
}

std::string_view seatName(Seat seat) {
    switch (seat) {
        case Seat::red: return "red";
        case Seat::cyan: return "cyan";
        case Seat::waiting: break;
    }
    return "no fighter";
}

KeySet padKeys(const PadControls& controls, Seat seat) {
    KeySet keys;
    if (seat == Seat::waiting) return keys;
    const SeatKeys& k = seat == Seat::red ? redKeys : cyanKeys;
    const auto on = [&](PadButton b) { return controls[static_cast<std::size_t>(b)]; };
    keys[k.left] = on(PadButton::left) || controls[walkLeft];
    keys[k.right] = on(PadButton::right) || controls[walkRight];
    keys[k.up] = on(PadButton::up) || controls[walkUp];
    keys[k.down] = on(PadButton::down) || controls[walkDown];
    keys[k.fireLeft] = on(PadButton::west) || controls[aimLeft];
    keys[k.fireUp] = on(PadButton::north) || controls[aimUp];
    keys[k.fireRight] = on(PadButton::east) || controls[aimRight];
    keys[k.fireDown] = on(PadButton::south) || controls[aimDown];
    // Two buttons far apart, so that no stray press ends the run.
    keys[vk::escape] = on(PadButton::start) && on(PadButton::back);
    return keys;
}

std::string padDrivesText(std::string_view name, Seat seat) {
    return padCalled(name) + " drives " + std::string(seatName(seat)) + "\n";
}

std::string padWaitsText(std::string_view name) {
    return padCalled(name) + " waits: red and cyan have a gamepad each\n";
}

std::string padLeftText(std::string_view name, Seat seat) {
    if (seat == Seat::waiting) return padCalled(name) + " left; it was waiting\n";
    return padCalled(name) + " left; it drove " + std::string(seatName(seat)) + "\n";
}

Seat PadSeats::connect(int pad, std::string_view name, std::string_view identity) {
    // Told twice, the backend lost track of a leave: the old pad is gone and a new one came.
    if (connected(pad)) leave(pad);
    const Seat free = freeSeat(identity);
    pads_.push_back(Entry{pad, std::string(name), std::string(identity), Seat::waiting});
    if (free == Seat::waiting) {
        notices_ += padWaitsText(name);
    } else {
        seat(pads_.back(), free);
    }
    return free;
}

int PadSeats::leave(int pad) {
    const auto gone = std::find_if(pads_.begin(), pads_.end(), [&](const Entry& e) { return e.pad == pad; });
    if (gone == pads_.end()) return -1;
    const Seat freed = gone->seat;
    notices_ += padLeftText(gone->name, freed);
    pads_.erase(gone);
    if (freed == Seat::waiting) return -1;
    for (Entry& e : pads_) {
        if (e.seat != Seat::waiting) continue;
        seat(e, freed);
        return e.pad;
    }
    return -1;
}

Seat PadSeats::seatOf(int pad) const {
    const Entry* e = find(pad);
    return e ? e->seat : Seat::waiting;
}

bool PadSeats::connected(int pad) const { return find(pad) != nullptr; }

std::string PadSeats::takeNotices() { return std::exchange(notices_, {}); }

Seat PadSeats::freeSeat(std::string_view identity) const {
    const auto taken = [&](Seat s) {
        return std::any_of(pads_.begin(), pads_.end(), [&](const Entry& e) { return e.seat == s; });
    };
    if (!identity.empty()) {
        for (const Memory& m : remembered_)
            if (m.identity == identity && !taken(m.seat)) return m.seat;
    }
    for (Seat s : {Seat::red, Seat::cyan})
        if (!taken(s)) return s;
    return Seat::waiting;
}

void PadSeats::seat(Entry& entry, Seat seat) {
    entry.seat = seat;
    notices_ += padDrivesText(entry.name, seat);
    if (entry.identity.empty()) return;
    // Only the latest seat of each identity is kept, and only a few identities: a pad that comes
    // and goes a thousand times is remembered once.
    constexpr std::size_t kept = 8;
    std::erase_if(remembered_, [&](const Memory& m) { return m.identity == entry.identity; });
    if (remembered_.size() == kept) remembered_.erase(remembered_.begin());
    remembered_.push_back(Memory{entry.identity, seat});
}

PadSeats::Entry* PadSeats::find(int pad) {
    const auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Entry& e) { return e.pad == pad; });
    return it == pads_.end() ? nullptr : &*it;
}

const PadSeats::Entry* PadSeats::find(int pad) const {
    const auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Entry& e) { return e.pad == pad; });
    return it == pads_.end() ? nullptr : &*it;
}

}  // namespace platform

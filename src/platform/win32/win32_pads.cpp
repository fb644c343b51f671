// win32_pads.cpp -- XInput's slots read late in the pump, as the keys are, and translated by position
#include "platform/win32/win32_pads.h"

#include <windows.h>
#include <xinput.h>

#include <utility>

#include "platform/input.h"

namespace platform {

namespace {

// On or after `when` on a clock that wraps.
bool reached(std::uint32_t now, std::uint32_t when) { return std::int32_t(now - when) >= 0; }

}  // namespace

PadState padStateFromXInput(const XINPUT_GAMEPAD& pad) {
    static constexpr std::pair<WORD, PadButton> buttons[] = {
        {XINPUT_GAMEPAD_A, PadButton::south},        {XINPUT_GAMEPAD_B, PadButton::east},
        {XINPUT_GAMEPAD_X, PadButton::west},         {XINPUT_GAMEPAD_Y, PadButton::north},
        {XINPUT_GAMEPAD_BACK, PadButton::back},      {XINPUT_GAMEPAD_START, PadButton::start},
        {XINPUT_GAMEPAD_DPAD_UP, PadButton::up},     {XINPUT_GAMEPAD_DPAD_DOWN, PadButton::down},
        {XINPUT_GAMEPAD_DPAD_LEFT, PadButton::left}, {XINPUT_GAMEPAD_DPAD_RIGHT, PadButton::right},
    };
    PadState state;
    for (const auto& [mask, button] : buttons)
        if (pad.wButtons & mask) state[button] = true;
    // Negated as an int, -32768 becomes 32768 and still reaches the end of the range.
    state.leftStick = {axisFromInt16(pad.sThumbLX), axisFromInt16(-int(pad.sThumbLY))};
    state.rightStick = {axisFromInt16(pad.sThumbRX), axisFromInt16(-int(pad.sThumbRY))};
    return state;
}

XInputDll::XInputDll(std::span<const char* const> names) {
    // A DLL that is there but broken gets no message box from Windows: the keyboard still plays.
    DWORD oldMode = 0;
    const bool quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &oldMode) != 0;
    for (const char* name : names) {
        HMODULE module = LoadLibraryA(name);
        if (!module) continue;
        // GetProcAddress gives every export one type; this one has XInputGetState's.
        auto* const found =
            reinterpret_cast<GetState>(reinterpret_cast<void*>(GetProcAddress(module, "XInputGetState")));
        if (!found) {
            FreeLibrary(module);
            continue;
        }
        module_ = module;
        getState_ = found;
        name_ = name;
        break;
    }
    if (quiet) SetThreadErrorMode(oldMode, nullptr);
}

XInputDll::~XInputDll() {
    if (module_) FreeLibrary(module_);
}

std::string Win32Pads::slotName(int slot) { return "XInput pad " + std::to_string(slot + 1); }

bool Win32Pads::readable() {
    if (readSlot_) return true;
    if (dll_) return false;  // looked for once, and there was none
    dll_.emplace(dllNames_);
    const XInputDll::GetState getState = dll_->getState();
    if (!getState) return false;
    readSlot_ = [getState](int slot, XINPUT_STATE& state) { return getState(DWORD(slot), &state); };
    return true;
}

void Win32Pads::read(Input& input, std::uint32_t nowMs, bool foreground) {
    if (!foreground) {
        // Nothing handed over while away; what the pads hold on return was held through it.
        atFocus_ = true;
        return;
    }
    if (!readable()) return;
    // The game asks many times a frame, each time within the same millisecond.
    if (started_ && nowMs == lastReadMs_ && !atFocus_) return;
    lastReadMs_ = nowMs;
    const bool atFocus = std::exchange(atFocus_, false);
    const bool everySlot = !std::exchange(started_, true);
    bool emptyLooked = false;
    for (int i = 0; i < slotCount; ++i) {
        Slot& slot = slots_[std::size_t(i)];
        if (!slot.connected) {
            // Pads plugged in before the game started all arrive at its first read.
            if (!everySlot && (emptyLooked || !reached(nowMs, slot.nextLookMs))) continue;
            emptyLooked = true;
            slot.nextLookMs = nowMs + emptySlotMs;
        }
        XINPUT_STATE raw{};
        if (readSlot_(i, raw) != ERROR_SUCCESS) {
            // ERROR_DEVICE_NOT_CONNECTED, or any other failure: a slot that gives no state has
            // no pad to play with. A slot that keeps coming and going is looked at as any empty
            // one, so it comes back twice a second at most.
            if (slot.connected) {
                slot.connected = false;
                slot.nextLookMs = nowMs + emptySlotMs;
                input.padDisconnected(i);
            }
            continue;
        }
        const PadState state = padStateFromXInput(raw.Gamepad);
        if (!slot.connected) {
            slot.connected = true;
            input.padConnected(i, slotName(i), "");
            input.padChanged(i, state);
        } else if (atFocus) {
            input.padStateAtFocus(i, state);
        } else {
            input.padChanged(i, state);
        }
    }
}

}  // namespace platform

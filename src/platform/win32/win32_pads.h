// win32_pads.h -- XInput's four pad slots handed to the input model, through the system's own DLL
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/gamepad.h"

// XInput's own names, declared as xinput.h does so that only the backend's sources include it.
struct _XINPUT_GAMEPAD;  // NOLINT(bugprone-reserved-identifier)
struct _XINPUT_STATE;    // NOLINT(bugprone-reserved-identifier)
struct HINSTANCE__;

namespace platform {

class Input;

// XInput's pad as the core's: A south, B east, X west, Y north, Back, Start and the D-pad; the
// thumbs as reals with y turned downwards (XInput's grows upwards). Triggers, shoulders and the
// thumbs' clicks move nothing.
PadState padStateFromXInput(const _XINPUT_GAMEPAD& pad);

// The system's XInput DLLs, newest first: Windows 8 and later, the DirectX runtime's, Vista's.
inline constexpr const char* xinputSystemDlls[] = {"xinput1_4.dll", "xinput1_3.dll", "xinput9_1_0.dll"};

// The system's XInput, loaded at run time: the program has no import of it and so starts where
// there is none. A DLL that loads but lacks XInputGetState is let go and the next one tried.
class XInputDll {
public:
    using GetState = unsigned long(__stdcall*)(unsigned long slot, _XINPUT_STATE* state);

    // The first of `names` that loads and has XInputGetState; none if none has.
    explicit XInputDll(std::span<const char* const> names);
    ~XInputDll();
    XInputDll(const XInputDll&) = delete;
    XInputDll& operator=(const XInputDll&) = delete;

    // XInputGetState, or null when none of the DLLs has it.
    GetState getState() const { return getState_; }
    // The DLL it came from, as named; empty when none.
    const std::string& name() const { return name_; }

private:
    HINSTANCE__* module_ = nullptr;
    GetState getState_ = nullptr;
    std::string name_;
};

// Slots 0-3 as pads 0-3. A slot that answers is read at every pump (once a millisecond at most,
// since the game asks many times a frame); an empty one is looked at no more than twice a second
// and one at a time, as asking an empty slot can take a while, and a pad plugged in shows within
// half a second. XInput gives no name and no way to tell one pad from another: each is "XInput
// pad N", by its slot as Windows numbers them 1-4, with no identity.
class Win32Pads {
public:
    static constexpr int slotCount = 4;
    static constexpr std::uint32_t emptySlotMs = 500;

    // Asks a slot: 0 (ERROR_SUCCESS) and its state, or the error it answered.
    using ReadSlot = std::function<unsigned long(int slot, _XINPUT_STATE& state)>;

    // Through the first of these DLLs that has XInputGetState, looked for at the first read.
    explicit Win32Pads(std::span<const char* const> dllNames = xinputSystemDlls)
        : dllNames_(dllNames.begin(), dllNames.end()) {}
    // Through `readSlot` instead (tests).
    explicit Win32Pads(ReadSlot readSlot) : readSlot_(std::move(readSlot)) {}

    // The pads' changes since the last read, handed to `input`, at `nowMs` on the backend's clock.
    // While the game's window is not the foreground one nothing is read or handed over, and the
    // first read back hands over each pad's state as the focus found it.
    void read(Input& input, std::uint32_t nowMs, bool foreground);
    // The focus moved (the input model has forgotten what the pads held): the next read hands over
    // each pad's state as the focus found it.
    void focusMoved() { atFocus_ = true; }

    static std::string slotName(int slot);

private:
    struct Slot {
        bool connected = false;
        std::uint32_t nextLookMs = 0;  // when empty: not looked at again before then
    };
    bool readable();

    std::vector<const char*> dllNames_;
    ReadSlot readSlot_;
    std::optional<XInputDll> dll_;  // once looked for
    std::array<Slot, slotCount> slots_{};
    bool started_ = false;  // every slot looked at once
    std::uint32_t lastReadMs_ = 0;
    bool atFocus_ = false;
};

}  // namespace platform

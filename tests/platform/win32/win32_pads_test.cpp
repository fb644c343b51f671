// win32_pads_test.cpp -- XInput's slots into the input model: the translation, when slots are
// asked, pads coming and going, the focus, and the DLL found at run time (Windows build only)
#include "platform/win32/win32_pads.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <xinput.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <string>

#include "platform/input.h"

namespace {

using platform::Input;
using platform::PadButton;
using platform::PadState;
using platform::Win32Pads;
namespace vk = platform::vk;

TEST(XInputPad, EachButtonIsTheOneInItsPlace) {
    const struct {
        WORD mask;
        std::optional<PadButton> button;  // none: moves nothing
    } cases[] = {
        {XINPUT_GAMEPAD_A, PadButton::south},         {XINPUT_GAMEPAD_B, PadButton::east},
        {XINPUT_GAMEPAD_X, PadButton::west},          {XINPUT_GAMEPAD_Y, PadButton::north},
        {XINPUT_GAMEPAD_BACK, PadButton::back},       {XINPUT_GAMEPAD_START, PadButton::start},
        {XINPUT_GAMEPAD_DPAD_UP, PadButton::up},      {XINPUT_GAMEPAD_DPAD_DOWN, PadButton::down},
        {XINPUT_GAMEPAD_DPAD_LEFT, PadButton::left},  {XINPUT_GAMEPAD_DPAD_RIGHT, PadButton::right},
        {XINPUT_GAMEPAD_LEFT_SHOULDER, std::nullopt}, {XINPUT_GAMEPAD_RIGHT_SHOULDER, std::nullopt},
        {XINPUT_GAMEPAD_LEFT_THUMB, std::nullopt},    {XINPUT_GAMEPAD_RIGHT_THUMB, std::nullopt},
    };
    for (const auto& c : cases) {
        XINPUT_GAMEPAD pad{};
        pad.wButtons = c.mask;
        pad.bLeftTrigger = pad.bRightTrigger = 255;
        PadState want;
        if (c.button) want[*c.button] = true;
        const PadState got = platform::padStateFromXInput(pad);
        EXPECT_EQ(got.buttons, want.buttons) << "button mask " << std::hex << c.mask;
        EXPECT_EQ(got.leftStick.x, 0.0f);
        EXPECT_EQ(got.rightStick.y, 0.0f);
    }
}

TEST(XInputPad, ThumbsReachBothEndsWithYTurnedDownwards) {
    const struct {
        SHORT raw;
        float x;  // the same value on an x axis
        float y;  // on a y axis, which XInput counts upwards and the game downwards
    } cases[] = {{-32768, -1.0f, 1.0f}, {32767, 1.0f, -1.0f}, {0, 0.0f, 0.0f}, {16384, 0.5f, -0.5f}};
    for (const auto& c : cases) {
        XINPUT_GAMEPAD pad{};
        pad.sThumbLX = pad.sThumbLY = c.raw;
        pad.sThumbRX = pad.sThumbRY = c.raw;
        const PadState got = platform::padStateFromXInput(pad);
        EXPECT_NEAR(got.leftStick.x, c.x, 1e-4) << c.raw;
        EXPECT_NEAR(got.leftStick.y, c.y, 1e-4) << c.raw;
        EXPECT_NEAR(got.rightStick.x, c.x, 1e-4) << c.raw;
        EXPECT_NEAR(got.rightStick.y, c.y, 1e-4) << c.raw;
    }
}

// Four scripted slots behind a Win32Pads, the input model it feeds, and a clock. A slot with no
// pad answers ERROR_DEVICE_NOT_CONNECTED, as XInput's do.
struct Rig {
    std::array<std::optional<XINPUT_GAMEPAD>, 4> slot{};
    std::array<int, 4> asked{};
    std::array<DWORD, 4> failure{ERROR_DEVICE_NOT_CONNECTED, ERROR_DEVICE_NOT_CONNECTED,
                                 ERROR_DEVICE_NOT_CONNECTED, ERROR_DEVICE_NOT_CONNECTED};
    Input input;
    Win32Pads pads{[this](int i, XINPUT_STATE& state) -> unsigned long {
        ++asked[std::size_t(i)];
        if (!slot[std::size_t(i)]) return failure[std::size_t(i)];
        state.Gamepad = *slot[std::size_t(i)];
        return ERROR_SUCCESS;
    }};
    std::uint32_t now = 1000;
    std::string notices;

    void read(bool foreground = true) {
        pads.read(input, now, foreground);
        notices += input.takePadNotices();
    }
    // Frames of 16 ms, each asking for the pads as often as the game asks for keys.
    void frames(int count, int readsPerFrame = 17) {
        for (int f = 0; f < count; ++f) {
            now += 16;
            for (int r = 0; r < readsPerFrame; ++r) read();
        }
    }
    static XINPUT_GAMEPAD holding(WORD buttons) {
        XINPUT_GAMEPAD pad{};
        pad.wButtons = buttons;
        return pad;
    }
};

TEST(Win32Pads, PadsPresentAtStartArriveAtTheFirstReadAndDriveByArrival) {
    Rig rig;
    rig.slot[1] = Rig::holding(XINPUT_GAMEPAD_DPAD_LEFT);
    rig.slot[3] = Rig::holding(XINPUT_GAMEPAD_X);
    rig.read();
    EXPECT_EQ(rig.notices,
              "craterduel: gamepad \"XInput pad 2\" drives red\n"
              "craterduel: gamepad \"XInput pad 4\" drives cyan\n");
    EXPECT_TRUE(rig.input.keyDown(vk::left)) << "pad 2 walks red";
    EXPECT_TRUE(rig.input.keyDown('A')) << "pad 4 fires cyan left";
}

TEST(Win32Pads, EmptySlotsAreAskedTwiceASecondOneAtATimeAndAPadPluggedInShowsWithinHalfASecond) {
    Rig rig;
    rig.slot[0] = XINPUT_GAMEPAD{};
    rig.read();
    rig.asked = {};
    // Ten seconds of frames: the pad's slot once a frame (the reads of one frame fall in one
    // millisecond), each empty slot twice a second, and never two empty ones in one read.
    std::array<int, 4> before{};
    int twoInOneRead = 0;
    for (int f = 0; f < 625; ++f) {
        rig.now += 16;
        for (int r = 0; r < 17; ++r) {
            before = rig.asked;
            rig.read();
            int empties = 0;
            for (std::size_t i = 1; i < 4; ++i) empties += rig.asked[i] - before[i];
            if (empties > 1) ++twoInOneRead;
        }
    }
    EXPECT_EQ(rig.asked[0], 625);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_GE(rig.asked[i], 18) << "slot " << i;
        EXPECT_LE(rig.asked[i], 21) << "slot " << i;
    }
    EXPECT_EQ(twoInOneRead, 0);

    rig.slot[2] = Rig::holding(XINPUT_GAMEPAD_DPAD_UP);
    int waitedMs = 0;
    while (!rig.input.keyDown('T') && waitedMs < 2000) {
        rig.frames(1);
        waitedMs += 16;
    }
    // Half a second and the few frames an empty slot may wait for its turn.
    EXPECT_LE(waitedMs, int(Win32Pads::emptySlotMs) + 50) << "cyan walks up once the pad is seen";
    EXPECT_NE(rig.notices.find("\"XInput pad 3\" drives cyan"), std::string::npos) << rig.notices;
}

TEST(Win32Pads, APadThatStopsAnsweringLeavesAndItsFighterStops) {
    // XInput's own answer for an unplugged pad, and any other failure: no state, no pad.
    for (const DWORD failure : {DWORD(ERROR_DEVICE_NOT_CONNECTED), DWORD(ERROR_BAD_ARGUMENTS)}) {
        Rig rig;
        rig.slot[0] = Rig::holding(XINPUT_GAMEPAD_DPAD_RIGHT);
        rig.read();
        ASSERT_TRUE(rig.input.keyDown(vk::right));
        rig.slot[0].reset();
        rig.failure[0] = failure;
        rig.frames(1);
        EXPECT_FALSE(rig.input.keyDown(vk::right)) << "failure " << failure;
        EXPECT_EQ(rig.notices,
                  "craterduel: gamepad \"XInput pad 1\" drives red\n"
                  "craterduel: gamepad \"XInput pad 1\" left; it drove red\n")
            << "failure " << failure;
    }
}

TEST(Win32Pads, ASlotThatFlipsAHundredTimesASecondComesBackTwiceASecondAtMostAndLeavesNothingHeld) {
    Rig rig;
    rig.slot[1] = XINPUT_GAMEPAD{};  // a steady pad on cyan's side of the flapping one
    // A flip on one millisecond in ten, at random (a loose plug keeps no beat), for ten seconds.
    std::minstd_rand random(7);
    for (int ms = 0; ms < 10000; ++ms) {
        rig.now += 1;
        if (random() % 10 == 0)
            rig.slot[0] = rig.slot[0] ? std::nullopt : std::optional(Rig::holding(XINPUT_GAMEPAD_DPAD_LEFT));
        rig.read();
    }
    const auto count = [&](const std::string& line) {
        std::size_t n = 0;
        for (std::size_t at = rig.notices.find(line); at != std::string::npos;
             at = rig.notices.find(line, at + 1))
            ++n;
        return n;
    };
    const std::size_t arrivals = count("\"XInput pad 1\" drives");
    EXPECT_GE(arrivals, 5u) << "it does come back";
    EXPECT_LE(arrivals, 21u);
    EXPECT_LE(count("\"XInput pad 1\" left"), arrivals);
    EXPECT_EQ(count("\"XInput pad 2\""), 1u) << "the steady pad is left alone:\n" << rig.notices;
    rig.slot[0].reset();
    rig.frames(1);
    for (int key = 0; key < Input::keyCount; ++key)
        EXPECT_FALSE(rig.input.keyDown(key)) << "key " << key << " held once the pad is gone";
}

TEST(Win32Pads, NothingIsReadWhileAwayAndWhatIsHeldOnReturnCountsOnceLetGo) {
    Rig rig;
    rig.slot[0] = XINPUT_GAMEPAD{};
    rig.read();
    // Another program takes the focus: the model forgets, and the slots are not asked.
    rig.input.focusChanged({});
    rig.pads.focusMoved();
    rig.asked = {};
    rig.slot[0] = Rig::holding(XINPUT_GAMEPAD_DPAD_LEFT | XINPUT_GAMEPAD_A);
    for (int f = 0; f < 100; ++f) {
        rig.now += 16;
        rig.read(false);
    }
    EXPECT_EQ(rig.asked, (std::array<int, 4>{})) << "no slot asked while away";
    EXPECT_FALSE(rig.input.keyDown(vk::left));
    // Back, with the buttons pressed while away still held: they do nothing until let go.
    rig.input.focusChanged({});
    rig.pads.focusMoved();
    rig.frames(3);
    EXPECT_FALSE(rig.input.keyDown(vk::left));
    EXPECT_EQ(rig.input.keyHits('K'), 0) << "no shot from a button pressed while away";
    rig.slot[0] = XINPUT_GAMEPAD{};
    rig.frames(1);
    rig.slot[0] = Rig::holding(XINPUT_GAMEPAD_DPAD_LEFT);
    rig.frames(1);
    EXPECT_TRUE(rig.input.keyDown(vk::left)) << "pressed anew, it walks";
}

TEST(Win32Pads, ReturningToTheForegroundWithoutAFocusMessageStillCountsAsAFocusReturn) {
    Rig rig;
    rig.slot[0] = XINPUT_GAMEPAD{};
    rig.read();
    rig.input.focusChanged({});  // the model forgot; the focus message is lost on the way
    rig.slot[0] = Rig::holding(XINPUT_GAMEPAD_B);
    rig.now += 16;
    rig.read(false);
    rig.frames(1);
    EXPECT_FALSE(rig.input.keyDown('L')) << "a button pressed while away fires nothing";
}

TEST(XInputDll, TakesTheFirstDllThatHasXInputGetStateAndLetsTheOthersGo) {
    // One that is not there, one with no XInputGetState, then the one every Windows since Vista has.
    const char* names[] = {"craterduel-no-such-xinput.dll", "user32.dll", "xinput9_1_0.dll"};
    const platform::XInputDll dll(names);
    EXPECT_EQ(dll.name(), "xinput9_1_0.dll");
    ASSERT_NE(dll.getState(), nullptr);
    XINPUT_STATE state{};
    const DWORD answer = dll.getState()(0, &state);
    EXPECT_TRUE(answer == ERROR_SUCCESS || answer == ERROR_DEVICE_NOT_CONNECTED) << answer;

    const char* without[] = {"user32.dll", "craterduel-no-such-xinput.dll"};
    const platform::XInputDll none(without);
    EXPECT_EQ(none.getState(), nullptr);
    EXPECT_EQ(none.name(), "");
}

TEST(Win32Pads, WithNoXInputTheKeyboardStillPlays) {
    const char* without[] = {"user32.dll"};
    Win32Pads pads(without);
    Input input;
    for (std::uint32_t now = 0; now < 2000; now += 16) pads.read(input, now, true);
    EXPECT_EQ(input.takePadNotices(), "");
    input.keyEvent(vk::left, true, false);
    EXPECT_TRUE(input.keyDown(vk::left));
}

}  // namespace

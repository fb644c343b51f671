// key_messages_test.cpp -- key and focus messages posted to the game's real window: which ones
// are presses, and a key held through a focus change. Cross-built, run under Wine on a display.
#include <windows.h>

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/win32/win32_system.h"

namespace {

using platform::Input;
using platform::Win32System;

constexpr int key = 'H';

// A key message's lParam: the repeat count 1, bit 29 with Alt held, bit 30 when the key was
// already down, bit 31 when it is going up.
LPARAM keyBits(bool altHeld, bool wasDown, bool goingUp) {
    LPARAM bits = 1;
    if (altHeld) bits |= LPARAM(1) << 29;
    if (wasDown) bits |= LPARAM(1) << 30;
    if (goingUp) bits |= LPARAM(1) << 31;
    return bits;
}

BOOL CALLBACK findGameWindow(HWND window, LPARAM found) {
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::string_view(name) != "CraterDuel") return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

class KeyMessages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sys_.openDisplay(64, 48, false), "");
        EnumThreadWindows(GetCurrentThreadId(), findGameWindow, reinterpret_cast<LPARAM>(&window_));
        ASSERT_NE(window_, nullptr);
        sys_.pumpEvents(input_);
        input_.reset();
    }

    // The message as Windows would post it, then one pump, as a frame does.
    void post(UINT message, WPARAM wParam, LPARAM lParam) {
        PostMessageA(window_, message, wParam, lParam);
        sys_.pumpEvents(input_);
    }

    std::vector<int> keysDown_;  // the keys physically down, as the backend reads them
    Win32System sys_{[this] { return keysDown_; }};
    Input input_;
    HWND window_ = nullptr;
};

struct KeyCase {
    const char* name;
    UINT message;
    LPARAM lParam;
    bool press;
};

// Wine and Windows both repeat a held key as more down messages, told apart only by bit 30.
TEST_F(KeyMessages, OnlyADownMessageForAKeyThatWasUpIsAPress) {
    const KeyCase cases[] = {
        {"a press", WM_KEYDOWN, keyBits(false, false, false), true},
        {"an auto-repeat", WM_KEYDOWN, keyBits(false, true, false), false},
        {"a press with Alt held", WM_SYSKEYDOWN, keyBits(true, false, false), true},
        {"an auto-repeat with Alt held", WM_SYSKEYDOWN, keyBits(true, true, false), false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        post(c.message, key, c.lParam);
        EXPECT_EQ(input_.keyDown(key), c.press);
        EXPECT_EQ(input_.keyHits(key), c.press ? 1 : 0);
        post(c.message == WM_KEYDOWN ? WM_KEYUP : WM_SYSKEYUP, key,
             keyBits(c.message == WM_SYSKEYDOWN, true, true));
        EXPECT_FALSE(input_.keyDown(key)) << "the release";
    }
}

// The key is physically down through the focus going away and coming back. A down message
// then is no press, even one whose bit 30 says the key was up: the key state that bit comes
// from may have missed what happened while another program had the keyboard. Let go while
// another program had the keyboard, so that its release never reaches the game, the key is a
// fresh press again.
TEST_F(KeyMessages, AKeyHeldThroughAFocusChangeIsDeadUntilLetGo) {
    keysDown_ = {key};
    post(WM_KEYDOWN, key, keyBits(false, false, false));
    ASSERT_TRUE(input_.keyDown(key));
    post(WM_KILLFOCUS, 0, 0);
    post(WM_SETFOCUS, 0, 0);
    post(WM_KEYDOWN, key, keyBits(false, false, false));
    EXPECT_FALSE(input_.keyDown(key));
    EXPECT_EQ(input_.keyHits(key), 0);

    keysDown_.clear();
    sys_.pumpEvents(input_);
    post(WM_KEYDOWN, key, keyBits(false, false, false));
    EXPECT_TRUE(input_.keyDown(key)) << "a fresh press after letting go";
    EXPECT_EQ(input_.keyHits(key), 1);
}

}  // namespace

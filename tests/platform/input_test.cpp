// input_test.cpp -- press counting, auto-repeat and focus changes, for keys and gamepads alike
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/input.h"

namespace {

using platform::Input;
using platform::PadButton;
using platform::PadState;

TEST(Input, CountsPressesUntilAskedAndIgnoresRepeat) {
    Input in;
    in.keyEvent('J', true, false);
    in.keyEvent('J', true, true);  // auto-repeat while held
    in.keyEvent('J', true, true);
    EXPECT_TRUE(in.keyDown('J'));
    in.keyEvent('J', false, false);
    EXPECT_FALSE(in.keyDown('J'));
    in.keyEvent('J', true, false);
    in.keyEvent('J', false, false);
    EXPECT_EQ(in.keyHits('J'), 2);
    EXPECT_EQ(in.keyHits('J'), 0) << "asking clears the count";
    EXPECT_EQ(in.keyHits('K'), 0) << "counts are per key";
}

TEST(Input, ADownEventForAKeyAlreadyHeldIsNotANewPress) {
    Input in;
    in.keyEvent(27, true, false);
    in.keyEvent(27, true, false);
    EXPECT_EQ(in.keyHits(27), 1);
}

TEST(Input, AnAutoRepeatForAKeyNotHeldIsNoPress) {
    // Escape held down while the window opens reaches the game only as repeats: no quit.
    Input in;
    in.keyEvent(27, true, true);
    in.keyEvent(27, true, true);
    EXPECT_EQ(in.keyHits(27), 0);
    EXPECT_FALSE(in.keyDown(27));
    in.keyEvent(27, false, false);
    in.keyEvent(27, true, false);
    EXPECT_EQ(in.keyHits(27), 1) << "a real press after it counts";
}

TEST(Input, MouseButtonsAndPointer) {
    Input in;
    EXPECT_EQ(in.mouseX(), 0);
    EXPECT_EQ(in.mouseY(), 0);
    in.pointerMoved(-40, 9000);  // a drag far outside the display
    in.buttonEvent(1, true);
    in.buttonEvent(1, false);
    in.buttonEvent(1, true);
    EXPECT_TRUE(in.mouseDown(1));
    EXPECT_EQ(in.mouseHits(1), 2);
    EXPECT_EQ(in.mouseHits(1), 0);
    EXPECT_EQ(in.mouseX(), -40);
    EXPECT_EQ(in.mouseY(), 9000);
}

TEST(Input, ASecondButtonDownWithoutAnUpBetweenIsNoNewClick) {
    Input in;
    in.buttonEvent(1, true);
    in.buttonEvent(1, true);
    EXPECT_EQ(in.mouseHits(1), 1);
}

TEST(Input, OutOfRangeCodesAreHarmless) {
    Input in;
    for (int code : {-1, 256, 100000}) {
        in.keyEvent(code, true, false);
        in.buttonEvent(code, true);
        EXPECT_FALSE(in.keyDown(code));
        EXPECT_EQ(in.keyHits(code), 0);
        EXPECT_EQ(in.mouseHits(code), 0);
    }
}

TEST(Input, FocusChangeForgetsEverythingAndAKeyStillDownStaysDeadUntilLetGo) {
    Input in;
    in.keyEvent(37, true, false);
    in.keyEvent('J', true, false);
    in.buttonEvent(1, true);
    const std::vector<int> stillDown{37};
    in.focusChanged(stillDown);
    EXPECT_FALSE(in.keyDown(37));
    EXPECT_FALSE(in.keyDown('J'));
    EXPECT_FALSE(in.mouseDown(1));
    EXPECT_EQ(in.keyHits('J'), 0);
    EXPECT_EQ(in.mouseHits(1), 0);

    // The backend reports the held key as pressed again when focus returns: it must not count.
    in.keyEvent(37, true, false);
    EXPECT_FALSE(in.keyDown(37));
    EXPECT_EQ(in.keyHits(37), 0);

    // Let go and pressed again, it is a key like any other.
    in.keyEvent(37, false, false);
    in.keyEvent(37, true, false);
    EXPECT_TRUE(in.keyDown(37));
    EXPECT_EQ(in.keyHits(37), 1);

    // A key that was not down at the change works at once.
    in.keyEvent('J', true, false);
    EXPECT_TRUE(in.keyDown('J'));
}

// The backend looks at the keyboard again while stale keys remain: a key let go while the window
// had no focus (its release reaching no one) must work again at its next press.
TEST(Input, AStaleKeyLetGoWhileAwayWorksAtTheNextPress) {
    struct Case {
        const char* name;
        std::vector<int> stillDownNow;
        bool pressCounts;
    };
    const Case cases[] = {
        {"let go", {}, true},
        {"still held", {37}, false},
        {"another key held", {'J'}, true},
    };
    for (const auto& c : cases) {
        Input in;
        const std::vector<int> downAtTheChange{37};
        in.focusChanged(downAtTheChange);
        in.keepStale(c.stillDownNow);
        in.keyEvent(37, true, false);
        EXPECT_EQ(in.keyHits(37), c.pressCounts ? 1 : 0) << c.name;
        EXPECT_EQ(in.keyDown(37), c.pressCounts) << c.name;
        EXPECT_EQ(in.hasStaleKeys(), !c.pressCounts) << c.name;
    }
}

TEST(Input, EveryQueryFirstHandsOverPendingEvents) {
    Input in;
    int pumps = 0;
    in.setPump([&] {
        if (++pumps == 1) in.keyEvent(27, true, false);
    });
    EXPECT_EQ(in.keyHits(27), 1) << "an event pending before the query is seen by that query";
    in.keyDown(1);
    in.mouseHits(1);
    in.mouseX();
    EXPECT_EQ(pumps, 4);
}

}  // namespace

PadState holding(const std::vector<PadButton>& buttons) {
    PadState s;
    for (PadButton b : buttons) s[b] = true;
    return s;
}

// Two pads: 1 drives red, 2 cyan.
struct TwoPads {
    TwoPads() {
        in.padConnected(1, "Red pad", "r");
        in.padConnected(2, "Cyan pad", "c");
        in.takePadNotices();
    }
    Input in;
};

// Held is held: a key held by the keyboard and by a pad, in any order, stays down until the last
// of them lets go, and only the first to hold it counts a press.
TEST(InputPads, AKeyHeldByTwoSourcesStaysDownUntilBothLetGoAndCountsOnce) {
    struct Source {
        const char* name;
        void (*press)(Input&, bool down);
    };
    const Source sources[] = {
        {"keyboard", [](Input& in, bool down) { in.keyEvent(27, down, false); }},
        {"red pad",
         [](Input& in, bool down) {
             in.padChanged(1, down ? holding({PadButton::start, PadButton::back}) : PadState{});
         }},
        {"cyan pad",
         [](Input& in, bool down) {
             in.padChanged(2, down ? holding({PadButton::start, PadButton::back}) : PadState{});
         }},
    };
    for (const Source& first : sources) {
        for (const Source& second : sources) {
            if (&first == &second) continue;
            const std::string name = std::string(first.name) + " then " + second.name;
            TwoPads t;
            first.press(t.in, true);
            second.press(t.in, true);
            EXPECT_EQ(t.in.keyHits(27), 1) << name;
            first.press(t.in, false);
            EXPECT_TRUE(t.in.keyDown(27)) << name << ": let go by the first, still held by the second";
            second.press(t.in, false);
            EXPECT_FALSE(t.in.keyDown(27)) << name;
            first.press(t.in, true);
            EXPECT_EQ(t.in.keyHits(27), 1) << name << ": a press after all let go counts";
        }
    }

    // The same for a walk key between the keyboard and the red pad's D-pad and stick.
    TwoPads t;
    t.in.keyEvent(37, true, false);
    t.in.padChanged(1, holding({PadButton::left}));
    PadState stick;
    stick.leftStick = {-1, 0};
    t.in.padChanged(1, stick);
    t.in.keyEvent(37, false, false);
    EXPECT_TRUE(t.in.keyDown(37)) << "the stick still holds it";
    t.in.padChanged(1, {});
    EXPECT_FALSE(t.in.keyDown(37));
    EXPECT_EQ(t.in.keyHits(37), 1);
}

TEST(InputPads, StartAndBackTogetherPressEscapeAndNeitherAloneDoes) {
    struct Case {
        const char* name;
        std::vector<std::vector<PadButton>> states;  // in turn
        int escapes;
    };
    const Case cases[] = {
        {"Start alone", {{PadButton::start}, {}}, 0},
        {"Back alone", {{PadButton::back}, {}}, 0},
        {"Start then Back", {{PadButton::start}, {PadButton::start, PadButton::back}}, 1},
        {"both at once", {{PadButton::start, PadButton::back}}, 1},
        {"Back held, Start tapped twice",
         {{PadButton::back},
          {PadButton::back, PadButton::start},
          {PadButton::back},
          {PadButton::back, PadButton::start}},
         2},
        {"Start and every other button but Back",
         {{PadButton::start, PadButton::south, PadButton::east, PadButton::west, PadButton::north,
           PadButton::up, PadButton::down, PadButton::left, PadButton::right}},
         0},
    };
    for (const auto& c : cases) {
        TwoPads t;
        for (const auto& buttons : c.states) t.in.padChanged(1, holding(buttons));
        EXPECT_EQ(t.in.keyHits(27), c.escapes) << c.name;
    }
}

TEST(InputPads, APadThatLeavesLetsGoOfWhatItHeldAndNothingElse) {
    TwoPads t;
    t.in.padChanged(1, holding({PadButton::left, PadButton::west}));  // red walks left, fires left
    t.in.padChanged(2, holding({PadButton::right}));                  // cyan walks right ('H')
    t.in.keyEvent('J', true, false);                                  // red fires left on the keyboard too
    t.in.padDisconnected(1);
    EXPECT_FALSE(t.in.keyDown(37)) << "the red fighter stops";
    EXPECT_TRUE(t.in.keyDown('J')) << "the keyboard still holds its key";
    EXPECT_TRUE(t.in.keyDown('H')) << "the other pad still holds its key";
    EXPECT_EQ(t.in.padSeat(2), platform::Seat::cyan);
    EXPECT_EQ(t.in.takePadNotices(), "craterduel: gamepad \"Red pad\" left; it drove red\n");

    // A state after the leave, as a late event might bring, is dropped.
    t.in.padChanged(1, holding({PadButton::left}));
    EXPECT_FALSE(t.in.keyDown(37));
}

TEST(InputPads, AWaitingPadHoldsNothingAndWhatItPressedWhileWaitingCountsOnlyOncePressedAgain) {
    TwoPads t;
    t.in.padConnected(3, "Third", "3");
    t.in.padChanged(3, holding({PadButton::up, PadButton::start, PadButton::back}));
    EXPECT_FALSE(t.in.keyDown(38));
    EXPECT_EQ(t.in.keyHits(27), 0) << "a waiting pad does not end the run";

    t.in.padDisconnected(1);
    EXPECT_EQ(t.in.padSeat(3), platform::Seat::red);
    EXPECT_FALSE(t.in.keyDown(38)) << "held since before it took over";
    t.in.padChanged(3, holding({PadButton::up, PadButton::south}));
    EXPECT_FALSE(t.in.keyDown(38));
    EXPECT_TRUE(t.in.keyDown('K')) << "a button pressed after taking over counts at once";
    t.in.padChanged(3, {});
    t.in.padChanged(3, holding({PadButton::up}));
    EXPECT_TRUE(t.in.keyDown(38)) << "let go and pressed again";
}

// A focus change forgets pads as it forgets keys: what they held through it counts as let go
// until the pad reports it let go, even as the pad keeps reporting it held.
TEST(InputPads, AFocusChangeForgetsWhatThePadsHoldUntilItIsLetGo) {
    TwoPads t;
    PadState walking;
    walking.leftStick = {-1, 0};
    walking[PadButton::west] = true;
    t.in.padChanged(1, walking);
    t.in.padChanged(2, holding({PadButton::start}));
    t.in.focusChanged({});
    EXPECT_FALSE(t.in.keyDown(37));
    EXPECT_FALSE(t.in.keyDown('J'));

    t.in.padChanged(1, walking);  // the same state again
    EXPECT_FALSE(t.in.keyDown(37));
    t.in.padChanged(2, holding({PadButton::start, PadButton::back}));
    EXPECT_EQ(t.in.keyHits(27), 0) << "Start was held through the change";

    walking[PadButton::up] = true;  // a fresh press next to the stale ones works at once
    t.in.padChanged(1, walking);
    EXPECT_TRUE(t.in.keyDown(38));
    EXPECT_FALSE(t.in.keyDown(37));

    // A backend that read no pad while away says what it holds as the focus returns: all of it
    // was held through the change or pressed while away.
    PadState atReturn = walking;
    atReturn[PadButton::north] = true;
    t.in.padStateAtFocus(1, atReturn);
    EXPECT_FALSE(t.in.keyDown('I')) << "pressed while away";
    EXPECT_FALSE(t.in.keyDown(38)) << "held through the change";
    t.in.padChanged(1, walking);  // north let go, up still held
    atReturn[PadButton::up] = false;
    t.in.padChanged(1, atReturn);
    EXPECT_TRUE(t.in.keyDown('I')) << "let go and pressed again";

    walking.leftStick = {-0.2f, 0};  // back inside the dead zone counts as let go
    t.in.padChanged(1, walking);
    walking.leftStick = {-1, 0};
    t.in.padChanged(1, walking);
    EXPECT_TRUE(t.in.keyDown(37));
    EXPECT_FALSE(t.in.keyDown('J')) << "west still held since the change";

    t.in.reset();  // as at the start of a game
    EXPECT_FALSE(t.in.keyDown(37));
    EXPECT_EQ(t.in.padSeat(1), platform::Seat::red) << "the pads keep their seats";
}

TEST(InputPads, APadThatComesAndGoesAHundredTimesLeavesNothingBehind) {
    TwoPads t;
    t.in.padChanged(2, holding({PadButton::right}));
    std::string lines;
    for (int n = 0; n < 100; ++n) {
        t.in.padDisconnected(1);
        t.in.padConnected(100 + n, "Loose", "loose");
        t.in.padChanged(100 + n, holding({PadButton::left, PadButton::start, PadButton::back}));
        EXPECT_TRUE(t.in.keyDown(37)) << n;
        t.in.padDisconnected(100 + n);
        t.in.padConnected(1, "Red pad", "r");
        lines += t.in.takePadNotices();
    }
    t.in.padDisconnected(1);
    EXPECT_FALSE(t.in.keyDown(37));
    EXPECT_TRUE(t.in.keyDown('H')) << "the steady pad still walks cyan";
    EXPECT_EQ(t.in.padSeat(2), platform::Seat::cyan);
    EXPECT_EQ(t.in.keyHits(27), 100) << "each coming held Start and Back anew";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 400) << "one line for each coming and going";
    t.in.padConnected(9, "Next", "next");
    EXPECT_EQ(t.in.padSeat(9), platform::Seat::red) << "red is free again";
}

TEST(InputPads, CallsForPadsNeverConnectedDoNothing) {
    Input in;
    in.padChanged(4, holding({PadButton::left}));
    in.padDisconnected(4);
    EXPECT_FALSE(in.keyDown(37));
    EXPECT_EQ(in.takePadNotices(), "");
    // A pad that reports no buttons takes its seat and holds nothing.
    in.padConnected(5, "Bare", "bare");
    in.padChanged(5, {});
    for (int key = 0; key < Input::keyCount; ++key) EXPECT_FALSE(in.keyDown(key)) << key;
}

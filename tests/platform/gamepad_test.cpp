// gamepad_test.cpp -- the dead zone, the pad's buttons and sticks on the fighters, seats and notices
#include "platform/gamepad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "shell/frame.h"
#include "support/test_game.h"

namespace {

using platform::PadButton;
using platform::PadSeats;
using platform::PadState;
using platform::Seat;
using platform::Stick;

// The four ways a stick can hold, as "LRUD" letters.
std::string ways(const platform::PadControls& c, std::size_t first) {
    // Reads the four flags from first on as left, right, up and down, in that order.
    std::string s;
    const char letters[] = "LRUD";
    for (std::size_t k = 0; k < 4; ++k)
        if (c[first + k]) s += letters[k];
    return s;
}

TEST(Gamepad, SticksCountPastTheDeadZoneAndTakeBadValuesSoundly) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Stick stick;
        const char* walks;  // the left stick, eight ways
        const char* aims;   // the right stick, four ways
    };
    const Case cases[] = {
        {"at rest", {0, 0}, "", ""},
        {"resting off centre, as worn sticks do", {0.2f, -0.25f}, "", ""},
        {"on the dead zone's edge", {-platform::stickDeadZone, 0}, "", ""},
        {"just past it", {0.45f, 0}, "R", "R"},
        {"all the way left", {-1, 0}, "L", "L"},
        {"all the way down", {0, 1}, "D", "D"},
        {"a diagonal holds two walk keys and aims along one axis", {-0.7f, -0.7f}, "LU", "L"},
        {"steeper than a diagonal", {0.5f, 0.86f}, "RD", "D"},
        {"a little off straight holds one", {1, 0.3f}, "R", "R"},
        {"the other side of the sector edge holds two", {1, 0.45f}, "RD", "R"},
        {"a diagonal inside the dead zone", {0.25f, 0.25f}, "", ""},
        {"the int16 extreme -32768", {platform::axisFromInt16(-32768), 0}, "L", "L"},
        {"both int16 extremes", {platform::axisFromInt16(32767), platform::axisFromInt16(-32768)}, "RU", "R"},
        {"NaN reads as centred", {nan, nan}, "", ""},
        {"NaN on one axis only", {nan, 1}, "D", "D"},
        {"infinity is the range's end", {inf, 0}, "R", "R"},
        {"far out of range", {5, -5}, "RU", "R"},
        {"minus infinity and NaN", {-inf, nan}, "L", "L"},
    };
    for (const auto& c : cases) {
        PadState s;
        s.leftStick = c.stick;
        s.rightStick = c.stick;
        const auto controls = platform::padControls(s);
        // The walk flags follow the padButtonCount button flags, and the aim flags follow those
        // four.
        EXPECT_EQ(ways(controls, platform::padButtonCount), c.walks) << c.name;
        EXPECT_EQ(ways(controls, platform::padButtonCount + 4), c.aims) << c.name;
        // Sticks alone must never set a button flag.
        for (std::size_t b = 0; b < platform::padButtonCount; ++b) EXPECT_FALSE(controls[b]) << c.name;
    }
}

TEST(Gamepad, AxesFromSixteenBitsReachBothEnds) {
    // -32768 and 32767 must both reach the ends exactly, even though the int16 range is one longer
    // on the negative side.
    EXPECT_EQ(platform::axisFromInt16(-32768), -1.0f);
    EXPECT_EQ(platform::axisFromInt16(32767), 1.0f);
    EXPECT_EQ(platform::axisFromInt16(0), 0.0f);
    EXPECT_NEAR(platform::axisFromInt16(-16384), -0.5f, 0.001f);
}

// Each way to hold a pad, played through a frame of the real game: the seat's fighter walks or
// fires the way the pad points and the other fighter does nothing. This holds the pad's keys to
// the ones the fighters read.
TEST(Gamepad, EachControlMovesOrFiresItsSeatsFighterTheWayItPoints) {
    struct Case {
        const char* name;
        void (*hold)(PadState&);
        int walkX, walkY;  // the step the fighter takes, in units of its speed
        int shotX, shotY;  // the direction of the shot it fires
    };
    const Case cases[] = {
        {"D-pad left", [](PadState& s) { s[PadButton::left] = true; }, -1, 0, 0, 0},
        {"D-pad right", [](PadState& s) { s[PadButton::right] = true; }, 1, 0, 0, 0},
        {"D-pad up", [](PadState& s) { s[PadButton::up] = true; }, 0, -1, 0, 0},
        {"D-pad down", [](PadState& s) { s[PadButton::down] = true; }, 0, 1, 0, 0},
        {"left stick left",
         [](PadState& s) {
             s.leftStick = {-1, 0};
         },
         -1, 0, 0, 0},
        {"left stick right",
         [](PadState& s) {
             s.leftStick = {1, 0};
         },
         1, 0, 0, 0},
        {"left stick up",
         [](PadState& s) {
             s.leftStick = {0, -1};
         },
         0, -1, 0, 0},
        {"left stick down",
         [](PadState& s) {
             s.leftStick = {0, 1};
         },
         0, 1, 0, 0},
        {"left stick down and right",
         [](PadState& s) {
             s.leftStick = {0.7f, 0.7f};
         },
         1, 1, 0, 0},
        {"west", [](PadState& s) { s[PadButton::west] = true; }, 0, 0, -1, 0},
        {"north", [](PadState& s) { s[PadButton::north] = true; }, 0, 0, 0, -1},
        {"east", [](PadState& s) { s[PadButton::east] = true; }, 0, 0, 1, 0},
        {"south", [](PadState& s) { s[PadButton::south] = true; }, 0, 0, 0, 1},
        {"right stick left",
         [](PadState& s) {
             s.rightStick = {-1, 0};
         },
         0, 0, -1, 0},
        {"right stick up",
         [](PadState& s) {
             s.rightStick = {0, -1};
         },
         0, 0, 0, -1},
        {"right stick right",
         [](PadState& s) {
             s.rightStick = {1, 0};
         },
         0, 0, 1, 0},
        {"right stick down",
         [](PadState& s) {
             s.rightStick = {0, 1};
         },
         0, 0, 0, 1},
        {"Start alone", [](PadState& s) { s[PadButton::start] = true; }, 0, 0, 0, 0},
        {"Back alone", [](PadState& s) { s[PadButton::back] = true; }, 0, 0, 0, 0},
    };
    for (const bool red : {true, false}) {
        for (const auto& c : cases) {
            const std::string name = std::string(red ? "red, " : "cyan, ") + c.name;
            testing_support::TestGame t;
            t.clearInside();
            t.sys.clock += 1000;  // well past the last shot at the start
            // The first pad to connect drives red. For cyan a second pad is connected, and only
            // that pad's state is changed.
            t.game.input.padConnected(7, "pad", "");
            if (!red) t.game.input.padConnected(8, "pad", "");
            PadState s;
            c.hold(s);
            t.game.input.padChanged(red ? 7 : 8, s);
            // Both fighters' positions are saved so the frame's effect on each can be measured.
            const std::int32_t x1 = t.game.p1x, y1 = t.game.p1y, x2 = t.game.p2x, y2 = t.game.p2y;
            shell::runGameFrame(t.game);

            // One frame moves a fighter by its speed per held direction, so a diagonal changes
            // both x and y by speed.
            const std::int32_t step = t.game.speed;
            EXPECT_EQ((red ? t.game.p1x - x1 : t.game.p2x - x2), c.walkX * step) << name;
            EXPECT_EQ((red ? t.game.p1y - y1 : t.game.p2y - y2), c.walkY * step) << name;
            EXPECT_EQ((red ? t.game.p2x - x2 : t.game.p1x - x1), 0) << name << ": the other fighter walked";
            EXPECT_EQ((red ? t.game.p2y - y2 : t.game.p1y - y1), 0) << name << ": the other fighter walked";
            const bool fires = c.shotX != 0 || c.shotY != 0;
            // One frame fires at most one shot, and only fire controls fire. Start and Back alone
            // do nothing.
            ASSERT_EQ(t.game.bulletList.size(), fires ? 1u : 0u) << name;
            if (!fires) continue;
            const auto& shot = t.game.bulletList.front();
            // Shot colour 1 is red's and 2 is cyan's.
            EXPECT_EQ(shot.color, red ? 1 : 2) << name << ": fired by the other fighter";
            EXPECT_EQ(shot.dx, c.shotX * t.game.bulletSpeed) << name;
            EXPECT_EQ(shot.dy, c.shotY * t.game.bulletSpeed) << name;
        }
    }
}

TEST(PadSeats, FirstDrivesRedSecondCyanAndAThirdWaitsForTheFirstFighterFreed) {
    PadSeats seats;
    EXPECT_EQ(seats.connect(10, "One", "id-1"), Seat::red);
    EXPECT_EQ(seats.connect(11, "Two", "id-2"), Seat::cyan);
    EXPECT_EQ(seats.connect(12, "Three", "id-3"), Seat::waiting);
    EXPECT_EQ(seats.connect(13, "Four", "id-4"), Seat::waiting);
    // takeNotices returns every queued line since the last call, in order, then empties the queue.
    EXPECT_EQ(seats.takeNotices(),
              "craterduel: gamepad \"One\" drives red\n"
              "craterduel: gamepad \"Two\" drives cyan\n"
              "craterduel: gamepad \"Three\" waits: red and cyan have a gamepad each\n"
              "craterduel: gamepad \"Four\" waits: red and cyan have a gamepad each\n");
    EXPECT_EQ(seats.takeNotices(), "") << "asking clears the lines";

    // leave returns the pad that takes the freed fighter, or -1 when none does. Waiting pads are
    // served in the order they connected, so pad 12 comes before 13.
    EXPECT_EQ(seats.leave(11), 12) << "the pad that waited longest takes cyan";
    EXPECT_EQ(seats.seatOf(12), Seat::cyan);
    EXPECT_EQ(seats.leave(13), -1) << "a waiting pad frees nothing";
    EXPECT_EQ(seats.leave(10), -1) << "nobody waits now";
    // A pad that has left reads as waiting and not connected.
    EXPECT_EQ(seats.seatOf(10), Seat::waiting);
    EXPECT_FALSE(seats.connected(10));
    EXPECT_EQ(seats.takeNotices(),
              "craterduel: gamepad \"Two\" left; it drove cyan\n"
              "craterduel: gamepad \"Three\" drives cyan\n"
              "craterduel: gamepad \"Four\" left; it was waiting\n"
              "craterduel: gamepad \"One\" left; it drove red\n");
    EXPECT_EQ(seats.leave(10), -1) << "leaving twice";
    EXPECT_EQ(seats.takeNotices(), "");
}

TEST(PadSeats, APadThatComesBackDrivesTheFighterItLastDroveWhenItIsFree) {
    struct Case {
        const char* name;
        std::vector<int> leaveOrder;  // of pads 1 (red) and 2 (cyan)
        int comesBack;                // which pad's identity comes back first, as a new pad
        Seat expected;
    };
    const Case cases[] = {
        {"cyan's pad back alone takes cyan, not the free red", {1, 2}, 2, Seat::cyan},
        {"red's pad back alone takes red", {2, 1}, 1, Seat::red},
        {"cyan's pad back while red still plays", {2}, 2, Seat::cyan},
    };
    for (const auto& c : cases) {
        PadSeats seats;
        seats.connect(1, "Pad", "id-1");
        seats.connect(2, "Pad", "id-2");
        // The remembered identity outranks a free seat. In the first case red is free, yet cyan's
        // identity still goes back to cyan.
        for (int pad : c.leaveOrder) seats.leave(pad);
        EXPECT_EQ(seats.connect(30, "Pad", "id-" + std::to_string(c.comesBack)), c.expected) << c.name;
    }

    // Its fighter taken meanwhile, it takes the one left free; with none free it waits.
    PadSeats seats;
    seats.connect(1, "A", "id-a");
    seats.connect(2, "B", "id-b");
    seats.leave(1);
    EXPECT_EQ(seats.connect(3, "C", "id-c"), Seat::red);
    // A's old red is now held by C and cyan by B, so A waits. It gets the next fighter freed,
    // whichever one that is.
    EXPECT_EQ(seats.connect(4, "A", "id-a"), Seat::waiting);
    seats.leave(2);
    EXPECT_EQ(seats.seatOf(4), Seat::cyan) << "the waiting pad took the fighter freed";

    // A pad with no identity is not remembered.
    PadSeats anonymous;
    anonymous.connect(1, "A", "id-a");
    anonymous.connect(2, "B", "");
    anonymous.leave(1);
    anonymous.leave(2);
    // With no identity, B is not remembered as cyan's. Connecting again, it takes the first free
    // seat, red.
    EXPECT_EQ(anonymous.connect(3, "B", ""), Seat::red);
}

TEST(PadSeats, TwoPadsOfOneMakeEachGetAFighterAndTheLinesTellThemApart) {
    PadSeats seats;
    EXPECT_EQ(seats.connect(5, "Pad", "same"), Seat::red);
    EXPECT_EQ(seats.connect(6, "Pad", "same"), Seat::cyan);
    seats.leave(5);
    // The new pad shares the identity "same" with pad 6, which still holds cyan, so it takes the
    // free red.
    EXPECT_EQ(seats.connect(7, "Pad", "same"), Seat::red) << "the fighter its twin drives is not free";
    EXPECT_EQ(seats.takeNotices(),
              "craterduel: gamepad \"Pad\" drives red\n"
              "craterduel: gamepad \"Pad\" drives cyan\n"
              "craterduel: gamepad \"Pad\" left; it drove red\n"
              "craterduel: gamepad \"Pad\" drives red\n");
}

TEST(PadSeats, ABackendThatConnectsOnePadTwiceLosesNothing) {
    PadSeats seats;
    seats.connect(1, "A", "id-a");
    seats.connect(2, "B", "id-b");
    // Connecting an id already connected returns its seat again, without adding a second entry or
    // moving pad 2.
    EXPECT_EQ(seats.connect(1, "A", "id-a"), Seat::red);
    EXPECT_EQ(seats.seatOf(2), Seat::cyan);
    EXPECT_EQ(seats.connect(3, "C", "id-c"), Seat::waiting) << "pad 1 counts once";
}

TEST(PadSeats, ANamePrintsSafely) {
    struct Case {
        const char* name;
        std::string given;
        std::string shown;
    };
    const Case cases[] = {
        {"plain", "Wireless Controller", "\"Wireless Controller\""},
        {"UTF-8 kept", "Manette \xc3\xa0 fil \xe2\x98\x85", "\"Manette \xc3\xa0 fil \xe2\x98\x85\""},
        {"a terminal escape", "Pad\x1b[2J", "\"Pad?[2J\""},
        {"line breaks", "Pad\nfake line\r", "\"Pad?fake line?\""},
        {"C1 control (CSI)",
         "Pad\xc2\x9b"
         "2J",
         "\"Pad?2J\""},
        {"DEL", "Pad\x7f", "\"Pad?\""},
        {"a stray byte", "Pad\xff", "\"Pad?\""},
        {"a sequence cut short at the end", "Pad\xe2\x98", "\"Pad??\""},
        {"an overlong slash", "\xc0\xaf", "\"??\""},
        {"a UTF-16 surrogate", "\xed\xa0\x80", "\"???\""},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\"????\""},
        {"an embedded NUL", std::string("Pa\0d", 4), "\"Pa?d\""},
        {"no name", "", "(no name)"},
        {"a long name is cut", std::string(100, 'x'), "\"" + std::string(64, 'x') + "...\""},
        {"64 characters are kept whole", std::string(64, 'x'), "\"" + std::string(64, 'x') + "\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::padDrivesText(c.given, Seat::red),
                  "craterduel: gamepad " + c.shown + " drives red\n")
            << c.name;
    }
}

}  // namespace

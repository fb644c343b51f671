// replay_test.cpp -- a seeded game replayed from a script of held keys, checked at the end
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/input.h"
#include "shell/frame.h"
#include "support/test_game.h"

namespace {

using testing_support::TestGame;
namespace vk = platform::vk;

// Key changes by frame number: positive presses the key, negative lets it go.
using Script = std::multimap<int, int>;

void replay(TestGame& t, const Script& script, int frames) {
    for (int frame = 0; frame < frames; ++frame) {
        auto [first, last] = script.equal_range(frame);
        for (auto it = first; it != last; ++it) it->second > 0 ? t.hold(it->second) : t.release(-it->second);
        shell::runGameFrame(t.game);
        shell::presentFrame(t.game);
    }
}

TEST(Replay, ADuelThroughAWallEndsTheSameWayEveryTime) {
    TestGame t(800, 600, 2024);
    // An open arena split by a wall at column 25, centre x = 408.
    t.clearInside();
    for (int j = 1; j < t.game.rows - 1; ++j) t.game.cell(25, j) = 10;

    const Script script{
        {0, vk::left},   {0, 'H'},                // both walk up to the wall
        {60, -vk::left}, {60, -'H'},  {70, 'J'},  // red fires left into the wall, then through it
        {75, 'D'},                                // cyan answers, firing right
        {110, 'G'},      {118, -'G'},             // cyan steps down out of the line of fire
    };
    replay(t, script, 400);
    const auto& g = t.game;

    // Walking is exact: each stops 24 pixels from the wall's centre; cyan then walks down 8 frames.
    EXPECT_EQ(g.p1x, 408 + 24);
    EXPECT_EQ(g.p1y, 300);
    EXPECT_EQ(g.p2x, 408 - 24);
    EXPECT_EQ(g.p2y, 300 + 8 * 8);
    // Red's first shot opens the wall at the middle line; cyan's shots go through the
    // hole while cyan stands on that line, and into the wall once it has stepped down.
    EXPECT_EQ(g.cell(25, 18), 0);
    EXPECT_EQ(g.cell(25, 22), 0) << "cyan's shots from lower down blasted their own hole";

    // The outcome depends on the seeded damage rolls; it was recorded from this replay and
    // must not change unless the rules or the order of random draws change.
    EXPECT_EQ(g.p1health, 57);
    EXPECT_EQ(g.p2health, 53);
    EXPECT_EQ(g.winner, 0);
    EXPECT_EQ(g.bulletList.size(), 8u) << "both streams still in flight, about four shots each";
}

}  // namespace

// rect_list_test.cpp -- which rectangles are kept, merged or dropped, and what the list ends as
#include "platform/rect_list.h"
#include "support/rect_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace platform {
namespace {

struct RectCase {
    const char* name;
    std::vector<Rect> added;
    std::vector<Rect> kept;  // in any order
};

std::vector<Rect> sorted(std::vector<Rect> v) {
    std::sort(v.begin(), v.end(), [](const Rect& a, const Rect& b) {
        return std::tie(a.x, a.y, a.width, a.height) < std::tie(b.x, b.y, b.width, b.height);
    });
    return v;
}

TEST(RectList, KeepsMergesAndDropsAsTheCostSays) {
    const RectCase cases[] = {
        {"empty and negative rectangles are dropped",
         {{5, 5, 0, 10}, {5, 5, 10, 0}, {5, 5, -3, 4}, {1, 1, 2, 2}},
         {{1, 1, 2, 2}}},
        {"a rectangle inside another adds nothing", {{0, 0, 10, 10}, {2, 2, 3, 3}}, {{0, 0, 10, 10}}},
        {"neighbours merge into their box", {{0, 0, 10, 10}, {10, 0, 10, 10}}, {{0, 0, 20, 10}}},
        // Box 10x25 = 250 against 2 x (100 + 100) = 400: cheap enough to merge.
        {"a box under twice the two areas merges", {{0, 0, 10, 10}, {0, 15, 10, 10}}, {{0, 0, 10, 25}}},
        // Box 10x40 = 400, exactly 2 x (100 + 100): the boundary merges.
        {"a box of exactly twice the two areas merges", {{0, 0, 10, 10}, {0, 30, 10, 10}}, {{0, 0, 10, 40}}},
        // Box 10x41 = 410 against 2 x (100 + 100) = 400: one row over the boundary.
        {"a box a row over twice the two areas stays two",
         {{0, 0, 10, 10}, {0, 31, 10, 10}},
         {{0, 0, 10, 10}, {0, 31, 10, 10}}},
        // Box 10x50 = 500: more than twice the 200 they cover, though less than three times.
        {"a box over twice the two areas stays two",
         {{0, 0, 10, 10}, {0, 40, 10, 10}},
         {{0, 0, 10, 10}, {0, 40, 10, 10}}},
        // The third is too far from the first (box 400 against 360) but joins the second (180
        // against 360); their box then lies near the first (500 against 560), and all three
        // become one.
        {"a merged box is checked again against the others",
         {{0, 0, 10, 10}, {0, 40, 10, 10}, {0, 32, 10, 8}},
         {{0, 0, 10, 50}}},
    };
    for (const auto& c : cases) {
        RectList list;
        for (const Rect& r : c.added) list.add(r);
        const std::vector<Rect> got(list.rects().begin(), list.rects().end());
        EXPECT_EQ(sorted(got), sorted(c.kept)) << c.name;
    }
}

TEST(RectList, ClearEmptiesTheList) {
    RectList list;
    list.add({0, 0, 4, 4});
    list.clear();
    EXPECT_TRUE(list.rects().empty());
}

}  // namespace
}  // namespace platform

// fit_test.cpp -- the picture scaled into an output of another size, and pointers mapped back
#include "platform/sdl/fit.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct FitCase {
    int width, height, outputWidth, outputHeight;
    Fit expected;
};

TEST(Fit, LargestWholeOrFractionalSizeCentred) {
    const FitCase cases[] = {
        {800, 600, 800, 600, {0, 0, 800, 600, 1.0}},      // the mode switched: nothing changes
        {800, 600, 1280, 1024, {0, 32, 1280, 960, 1.6}},  // bands above and below
        {1024, 768, 1280, 1024, {0, 32, 1280, 960, 1.25}},
        {800, 600, 1920, 1080, {240, 0, 1440, 1080, 1.8}},  // bands left and right
        {400, 300, 1280, 1024, {0, 32, 1280, 960, 3.2}},
        {1920, 1080, 1280, 1024, {0, 152, 1280, 720, 2.0 / 3.0}},  // a smaller output shrinks it
    };
    for (const FitCase& c : cases) {
        const Fit got = fitInside(c.width, c.height, c.outputWidth, c.outputHeight);
        EXPECT_EQ(got.x, c.expected.x)
            << c.width << "x" << c.height << " in " << c.outputWidth << "x" << c.outputHeight;
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
        EXPECT_DOUBLE_EQ(got.scale, c.expected.scale);
    }
}

TEST(Fit, PointerLandsOnTheGamePixelShownThere) {
    const Fit fit = fitInside(800, 600, 1280, 1024);
    EXPECT_EQ(toPicture(640, fit.x, fit.scale), 400);
    EXPECT_EQ(toPicture(512, fit.y, fit.scale), 300);
    EXPECT_EQ(toPicture(1279, fit.x, fit.scale), 799);  // the last output pixel shows the last game pixel
    EXPECT_EQ(toPicture(991, fit.y, fit.scale), 599);
    EXPECT_EQ(toPicture(1278, fit.x, fit.scale), 798);  // 798 covers 1276.8 to 1278.4: not rounded up
    EXPECT_EQ(toPicture(32, fit.y, fit.scale), 0);
    EXPECT_LT(toPicture(31, fit.y, fit.scale), 0);  // the black band above is no game pixel
    // And back: the pointer put on a game pixel is read as that pixel.
    for (int y : {0, 1, 299, 599}) EXPECT_EQ(toPicture(toOutput(y, fit.y, fit.scale), fit.y, fit.scale), y);
}

}  // namespace
}  // namespace platform

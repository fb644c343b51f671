// fit_test.cpp -- the picture scaled into an output of another size, and pointers mapped back
#include "platform/sdl/fit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// The side that does not fill the output is its exact scaled length rounded, a half or more up.
TEST(Fit, TheScaledSideIsRoundedHalfUp) {
    const FitCase cases[] = {
        {3, 2, 100, 5, {46, 0, 8, 5, 2.5}},                           // 7.5 exactly
        {3, 4, 100, 9, {46, 0, 7, 9, 2.25}},                          // 6.75
        {3, 4, 100, 7, {47, 0, 5, 7, 1.75}},                          // 5.25 goes down
        {1000, 700, 1920, 1080, {188, 0, 1543, 1080, 1080.0 / 700}},  // 1542.86
        {284, 71, 1366, 768, {0, 213, 1366, 342, 1366.0 / 284}},      // 341.5, a hair under in doubles
    };
    for (const FitCase& c : cases) {
        const Fit got = fitInside(c.width, c.height, c.outputWidth, c.outputHeight);
        EXPECT_EQ(got, c.expected) << c.width << "x" << c.height << " in " << c.outputWidth << "x"
                                   << c.outputHeight << ": got " << got.width << "x" << got.height << " at "
                                   << got.x << "," << got.y;
    }
}

// The same rule for every picture size up to 160x160 on outputs of many shapes, checked in whole
// numbers: a side s rounded from the exact length e has 2s - 1 <= 2e < 2s + 1.
TEST(Fit, EverySizeIsFilledOnOneSideAndRoundedOnTheOther) {
    const std::pair<int, int> outputs[] = {{1280, 1024}, {1920, 1080}, {1366, 768}, {800, 600},
                                           {1280, 800},  {333, 777},   {1600, 900}, {7, 5}};
    std::vector<std::string> wrong;
    for (const auto& [outputWidth, outputHeight] : outputs) {
        for (int width = 1; width <= 160; ++width) {
            for (int height = 1; height <= 160; ++height) {
                const Fit got = fitInside(width, height, outputWidth, outputHeight);
                // Twice the exact length of the side that does not fill, as a fraction over `over`.
                const bool widthFills = got.width == outputWidth;
                const std::int64_t twice = widthFills ? 2 * std::int64_t(height) * outputWidth
                                                      : 2 * std::int64_t(width) * outputHeight;
                const std::int64_t over = widthFills ? width : height;
                const std::int64_t side = widthFills ? got.height : got.width;
                const bool filled = widthFills ? got.height <= outputHeight
                                               : got.height == outputHeight && got.width <= outputWidth;
                const bool rounded = (2 * side - 1) * over <= twice && twice < (2 * side + 1) * over;
                const bool centred =
                    got.x == (outputWidth - got.width) / 2 && got.y == (outputHeight - got.height) / 2;
                if (!(filled && rounded && centred) && wrong.size() < 10)
                    wrong.push_back(std::to_string(width) + "x" + std::to_string(height) + " in " +
                                    std::to_string(outputWidth) + "x" + std::to_string(outputHeight) +
                                    " gave " + std::to_string(got.width) + "x" + std::to_string(got.height));
            }
        }
    }
    EXPECT_EQ(wrong, std::vector<std::string>{});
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

// The picture as a player would see it scaled whole at once, the reference a part is held to.
std::vector<std::uint32_t> scaledWhole(const std::vector<std::uint32_t>& picture, int width, int height,
                                       int outputWidth, int outputHeight) {
    const Fit fit = fitInside(width, height, outputWidth, outputHeight);
    std::vector<std::uint32_t> out(std::size_t(outputWidth) * std::size_t(outputHeight), 0);
    scaleInto(picture.data(), width, height, out.data(), std::size_t(outputWidth), fit,
              {fit.x, fit.y, fit.width, fit.height});
    return out;
}

struct PartCase {
    int width, height, outputWidth, outputHeight;
    Rect part;
};

// A changed part is scaled alone into an output that still shows the frame before: afterwards
// the output must be exactly the new frame scaled whole, with nothing of the old frame left
// inside the part's output pixels and nothing outside them touched.
TEST(Fit, APartScaledAloneMatchesTheWholeScaledAtOnce) {
    const PartCase cases[] = {
        {800, 600, 1280, 1024, {397, 211, 5, 3}},    // 1.6: runs of one and two pixels
        {1024, 768, 1280, 1024, {0, 0, 7, 9}},       // 1.25, at the picture's corner
        {800, 600, 1920, 1080, {795, 590, 5, 10}},   // 1.8, not exact in binary, at the far corner
        {1920, 1080, 1280, 1024, {31, 17, 13, 11}},  // shrunk by 2/3: some game pixels show nowhere
        {90, 70, 1280, 1024, {44, 33, 1, 1}},        // one game pixel of a large run
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                     std::to_string(c.outputWidth) + "x" + std::to_string(c.outputHeight));
        std::vector<std::uint32_t> before(std::size_t(c.width) * std::size_t(c.height));
        for (std::size_t i = 0; i < before.size(); ++i) before[i] = std::uint32_t(i * 2654435761u) | 1u;
        std::vector<std::uint32_t> after = before;
        for (int y = c.part.y; y < c.part.y + c.part.height; ++y)
            for (int x = c.part.x; x < c.part.x + c.part.width; ++x)
                after[std::size_t(y) * c.width + x] = 0xFFu;

        const Fit fit = fitInside(c.width, c.height, c.outputWidth, c.outputHeight);
        std::vector<std::uint32_t> output =
            scaledWhole(before, c.width, c.height, c.outputWidth, c.outputHeight);
        const Rect shown = showing(c.part, fit);
        scaleInto(after.data(), c.width, c.height, output.data(), std::size_t(c.outputWidth), fit, shown);
        EXPECT_EQ(output, scaledWhole(after, c.width, c.height, c.outputWidth, c.outputHeight));
    }
}

// Every output pixel of showing(r) maps back into r, and the pixels just outside it do not.
TEST(Fit, ShowingIsExactlyWhatMapsBack) {
    for (const auto& [width, outputWidth] :
         {std::pair{800, 1280}, {1024, 1280}, {800, 1440}, {1920, 1280}, {800, 1080}}) {
        const double scale = double(outputWidth) / width;
        for (int p = 0; p <= width; ++p) {
            const int k = firstShowing(p, scale, outputWidth);
            SCOPED_TRACE(std::to_string(width) + " in " + std::to_string(outputWidth) + " at " +
                         std::to_string(p));
            if (k < outputWidth) { EXPECT_GE(toPicture(k, 0, scale), p); }
            if (k > 0) { EXPECT_LT(toPicture(k - 1, 0, scale), p); }
        }
    }
}

}  // namespace
}  // namespace platform

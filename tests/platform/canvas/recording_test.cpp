// recording_test.cpp -- every drawing operation tells the recording list where it drew
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/rect_list.h"
#include "support/rect_print.h"

namespace platform {
namespace {

struct RecordCase {
    const char* name;
    std::function<void(Canvas&, const Image&)> draw;
    std::vector<Rect> recorded;
};

// The fast frame copies back only what was recorded, so an operation that draws without saying
// where leaves its pixels on screen for good.
TEST(CanvasRecording, EachOperationRecordsTheBoxItDrewIn) {
    const RecordCase cases[] = {
        {"clear records the whole buffer", [](Canvas& c, const Image&) { c.clear(); }, {{0, 0, 40, 30}}},
        {"a rectangle, clipped", [](Canvas& c, const Image&) { c.fillRect(35, -2, 10, 5); }, {{35, 0, 5, 3}}},
        {"an ellipse's box", [](Canvas& c, const Image&) { c.fillEllipse(2, 3, 6, 4); }, {{2, 3, 6, 4}}},
        {"text's cells", [](Canvas& c, const Image&) { c.drawText(1, 2, "ab"); }, {{1, 2, 16, 16}}},
        {"an image on whole pixels, unscaled and unrotated",
         [](Canvas& c, const Image& i) { c.drawImage(i, 10.0f, 10.0f); },
         {{2, 2, 16, 16}}},
        {"an image off the buffer records nothing",
         [](Canvas& c, const Image& i) { c.drawImage(i, -50.0f, 10.0f); },
         {}},
    };
    for (const auto& c : cases) {
        Canvas canvas(40, 30);
        canvas.setAutoMidHandle(true);
        Image image = canvas.makeImage(16, 16);
        canvas.fillRect(0, 0, 40, 30);
        canvas.copyToImage(image, 0, 0);
        RectList list;
        canvas.recordDrawing(&list);
        c.draw(canvas, image);
        const std::vector<Rect> got(list.rects().begin(), list.rects().end());
        EXPECT_EQ(got, c.recorded) << c.name;
    }
}

}  // namespace
}  // namespace platform

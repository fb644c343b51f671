// console_test.cpp -- the line reader: line ends, long lines, every way input can end
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "support/memory_stream.h"

namespace {

// Reads lines until readLine gives nullopt. That final nullopt is pushed too, so lines always ends
// with it. Returns an error text only when the memory stream cannot be opened.
std::string readAll(const std::string& input, std::vector<std::optional<std::string>>& lines) {
    std::string copy = input;
    std::FILE* f = testing_support::openMemoryStream(copy);
    if (!f) return "no memory stream";
    for (;;) {
        auto line = platform::readLine(f);
        lines.push_back(line);
        if (!line) break;
    }
    std::fclose(f);
    return {};
}

TEST(LineReader, DropsCarriageReturnsAndStopsAtAnUnfinishedLine) {
    std::vector<std::optional<std::string>> lines;
    // Every carriage return is dropped, including the one before 600. The trailing "12" has no
    // line feed, so it yields nullopt instead of a fourth line.
    ASSERT_EQ(readAll("800\r\n\r600\n\n12", lines), "");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "800");
    EXPECT_EQ(lines[1], "600");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], std::nullopt) << "a last answer without its line feed counts as ended input";
}

TEST(LineReader, KeepsAVeryLongLineWithBinaryBytes) {
    // One mebibyte holding a NUL and a 0xFF byte. The line must come back whole and unchanged.
    std::string input(1 << 20, 'x');
    input[5] = '\0';
    input[6] = char(0xFF);
    input += "\n";
    std::vector<std::optional<std::string>> lines;
    ASSERT_EQ(readAll(input, lines), "");
    ASSERT_TRUE(lines[0].has_value());
    EXPECT_EQ(lines[0]->size(), std::size_t(1 << 20));
    EXPECT_EQ((*lines[0])[6], char(0xFF));
}

}  // namespace

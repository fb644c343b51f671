// convert_test.cpp -- the answers' text-to-integer rule
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "shell/convert.h"

namespace {

// A text and the signed 32-bit value it must read as; a text with no number in front reads as 0.
struct ConversionCase {
    const char* text;
    std::int32_t value;
};

// Parameterised over the cases, so each one passes or fails on its own.
class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, ReadsLikeTheConsoleDoes) {
    // The text is printed in quotes so that a failing empty or blank-led case can still be told
    // apart.
    EXPECT_EQ(shell::toInt(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// The expected values pin the rule down: blanks are skipped, then one sign, then $ for hexadecimal
// or % for binary. Digits are read until the first one the base lacks, and the total is taken
// modulo 2^32. "%102" reads binary 10, stops at the 2 and gives 2. "4294967297" is 2^32 + 1 and
// wraps to 1. "5$1" gives 5, because a base mark counts only before the digits.
INSTANTIATE_TEST_SUITE_P(Answers, Conversion,
                         ::testing::Values(
                             // Plain numbers, blanks and trailing rubbish.
                             ConversionCase{"800", 800}, ConversionCase{" 640px", 640},
                             ConversionCase{"\t 12 34", 12}, ConversionCase{"", 0}, ConversionCase{"abc", 0},
                             ConversionCase{"px640", 0},
                             // One sign, directly before the digits.
                             ConversionCase{"+5", 5}, ConversionCase{"-5", -5}, ConversionCase{"- 5", 0},
                             ConversionCase{"+-5", 0}, ConversionCase{"--5", 0}, ConversionCase{"-", 0},
                             // Hexadecimal and binary after the sign.
                             ConversionCase{"$1F", 31}, ConversionCase{"$ff", 255},
                             ConversionCase{"-$10", -16}, ConversionCase{"$g", 0}, ConversionCase{"%101", 5},
                             ConversionCase{"-%11", -3}, ConversionCase{"%102", 2}, ConversionCase{"$", 0},
                             ConversionCase{"5$1", 5},
                             // Beyond 32 bits the value wraps, in every base.
                             ConversionCase{"2147483647", INT_MAX}, ConversionCase{"2147483648", INT_MIN},
                             ConversionCase{"-2147483648", INT_MIN}, ConversionCase{"4294967296", 0},
                             ConversionCase{"4294967297", 1}, ConversionCase{"$FFFFFFFF", -1},
                             ConversionCase{"$100000000", 0}, ConversionCase{"$1FFFFFFFF", -1},
                             ConversionCase{"99999999999999999999", int32_t(uint32_t(1661992959u))}));

}  // namespace

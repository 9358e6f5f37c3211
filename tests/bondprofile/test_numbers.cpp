// Fixed-column and free-form number reading, and line input.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "input/line_source.hpp"
#include "input/numbers.hpp"

using namespace bondprofile;

using namespace std::string_literals;

namespace {

struct RealCase {
    const char* field;
    std::optional<double> expected;
};

TEST(RealField, ReadsTheNotationsAndRejectsTheRest) {
    const RealCase cases[] =
        {
            {"   1.5     ", 1.5},          {"           ", 0.0},   // all blank reads 0
            {"  1 2 . 5  ", 12.5},                                 // blanks anywhere are ignored
            {"        42 ", 42.0},                                 // no point: the whole number
            {" -0.125E+02", -12.5},        {"  2.5d-1   ", 0.25},  // D exponent, lower case
            {"  2.5D1    ", 25.0},         {"  2.5e1    ", 25.0},
            {"   +.5     ", 0.5},          {"   5.      ", 5.0},
            {"  1.0-100  ", 1.0e-100},      // three-digit exponent without letter
            {"  1.5E400  ", std::nullopt},  // too large for a double
            {"  1.0E-400 ", 0.0},           // too small: zero
            {"   (1.5)   ", std::nullopt}, {"   1.5x    ", std::nullopt},
            {"   1.5E    ", std::nullopt}, {"   .       ", std::nullopt},
            {"   -       ", std::nullopt}, {"  1.2.3    ", std::nullopt},
            {"  1,5      ", std::nullopt}, {"  \t1.5    ", std::nullopt},  // a tab is not a blank
        };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.field);
        const auto value = read_real_field(c.field, 11);
        ASSERT_EQ(value.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(*value, *c.expected);
        }
    }
}

TEST(RealField, ReadsOnlyItsOwnColumns) {
    const std::string line = "12345.678901.5";
    EXPECT_EQ(read_real_field(line.data(), 5), 12345.0);
    EXPECT_EQ(read_real_field(line.data() + 5, 4), 0.678);
}

TEST(RealField, RoundsLikeTheCompilerReadsLiterals) {
    EXPECT_EQ(read_real_field("0.1", 3), 0.1);
    EXPECT_EQ(read_real_field("-1.2345678901234567E-05", 23), -1.2345678901234567E-05);
    EXPECT_EQ(read_real_field("1.7976931348623157E308", 22), 1.7976931348623157E308);
    EXPECT_EQ(read_real_field("000000000000000000000000000012.5", 32), 12.5);
}

TEST(IntField, ReadsSignAndDigitsOnly) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"     1", 1},
        {"      ", 0},
        {"  -  3", -3},
        {" 1 2  ", 12},
        {"    1.", std::nullopt},
        {"   1a ", std::nullopt},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", -2147483647 - 1},
    };
    for (const auto& [field, expected] : cases) {
        SCOPED_TRACE(field);
        EXPECT_EQ(read_int_field(field, static_cast<int>(std::string(field).size())), expected);
    }
}

struct FreeCase {
    const char* text;
    int count;
    bool readable;
    double first, last;
};

TEST(FreeForm, TakesNumbersFromTheStartAndIgnoresTheRest) {
    const FreeCase cases[] = {
        {"  1.0  2.0  3.0", 3, true, 1.0, 3.0},
        {"1.0,2.0,3.0", 3, true, 1.0, 3.0},
        {"1.0 , 2.0\t3.0", 3, true, 1.0, 3.0},
        {"1 2 3 and some words", 3, true, 1.0, 3.0},
        {"0.5D0 junk", 1, true, 0.5, 0.5},
        {"1.0 2.0", 3, false, 0, 0},    // too few
        {"1.0 x 3.0", 3, false, 0, 0},  // a word where a number is needed
        {"rho 0.5", 1, false, 0, 0},
        {"1.0,,3.0", 3, false, 0, 0},  // an empty item is no number
        {"", 1, false, 0, 0},
        {"1E999 2 3", 3, false, 0, 0},
    };
    for (const FreeCase& c : cases) {
        SCOPED_TRACE(c.text);
        double values[3] = {-7, -7, -7};
        ASSERT_EQ(read_free_form(c.text, values, c.count), c.readable);
        if (c.readable) {
            EXPECT_EQ(values[0], c.first);
            EXPECT_EQ(values[c.count - 1], c.last);
        }
    }
}

// Line input: each line cut or padded to 255, CR LF read as LF, the rest of
// a long line skipped, a last line without its end kept.
TEST(LineSource, CutsPadsAndKeepsLinesApart) {
    const std::string longline(300, 'x');
    LineSource source("a\r\n" + longline + "tail\nb\0"s + "c\n\nlast");
    Line line;
    std::vector<std::string> got;
    while (source.next(line)) got.emplace_back(line.data(), line.size());
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], "a" + std::string(254, ' '));
    EXPECT_EQ(got[1], std::string(255, 'x'));
    EXPECT_EQ(got[2], std::string("b\0c", 3) + std::string(252, ' '));
    EXPECT_EQ(got[3], std::string(255, ' '));
    EXPECT_EQ(got[4], "last" + std::string(251, ' '));
    source.rewind();
    ASSERT_TRUE(source.next(line));
    EXPECT_EQ(line[0], 'a');
}

// An empty text has no buffer behind it: every way of reading finds the end.
TEST(LineSource, EmptyTextHasNoLines) {
    LineSource source{std::string()};
    std::string_view line;
    EXPECT_FALSE(source.next(line));
    source.rewind();
    Line fixed;
    EXPECT_FALSE(source.next(fixed));
    source.rewind();
    EXPECT_FALSE(source.next_with(Phrase("The point is"), line));
}

}  // namespace

namespace {

// The reader's conversions against the standard library's correctly rounded
// one, over many generated numbers in the notations reports use.
TEST(RealField, AgreesWithTheStandardConversion) {
    unsigned long long state = 88172645463325252ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    char text[64];
    for (int k = 0; k < 200000; ++k) {
        const unsigned long long r = next();
        const int digits = 1 + static_cast<int>(r % 19);
        const int exponent = static_cast<int>((r >> 8) % 80) - 40;
        std::string mantissa;
        for (int d = 0; d < digits; ++d) mantissa.push_back(static_cast<char>('0' + next() % 10));
        const int point = static_cast<int>((r >> 20) % (digits + 1));
        std::snprintf(text, sizeof text, "%s%s.%sE%+d", (r >> 30) & 1 ? "-" : "",
                      mantissa.substr(0, point).c_str(), mantissa.substr(point).c_str(), exponent);
        const std::string s = text;
        double expected = 0;
        std::from_chars(s.data() + (s[0] == '-'), s.data() + s.size(), expected);
        if (s[0] == '-') expected = -expected;
        const auto got = read_real_field(s.data(), static_cast<int>(s.size()));
        ASSERT_TRUE(got.has_value()) << s;
        ASSERT_EQ(*got, expected) << s;
        // The same number with a D exponent takes the general way.
        std::string d = s;
        d[d.find('E')] = 'D';
        ASSERT_EQ(read_real_field(d.data(), static_cast<int>(d.size())), expected) << d;
    }
}

}  // namespace

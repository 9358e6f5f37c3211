// Field formatting: exact text for representative values, the minus sign of values that
// round to zero, and refusal of values that do not fit their field.
#include "bondpath/report/fixed_format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "text/numbers.hpp"

namespace {

using bondpath::fixed_text;
using bondpath::put_fitted;
using bondpath::put_fixed;
using bondpath::put_int;
using bondpath::put_sci;
using bondpath::put_text;

struct RealCase {
    double value;
    int width;
    int decimals;
    const char* expected;
};

TEST(FixedFormat, FixedPointFieldsAreRightJustified) {
    const RealCase cases[] = {
        {-1.5, 11, 6, "  -1.500000"},
        {2.27334, 12, 6, "    2.273340"},
        {-2.328289, 12, 6, "   -2.328289"},
        {0.0, 11, 6, "   0.000000"},
        {-0.0, 8, 4, "  0.0000"},       // negative zero prints without its sign
        {-4e-7, 11, 6, "   0.000000"},  // so does a negative value that rounds to zero
        {-6e-7, 11, 6, "  -0.000001"},  // but not one that rounds away from zero
        {1.0 / 3.0, 18, 10, "      0.3333333333"},
        {-9999.999999, 12, 6, "-9999.999999"},  // exactly fills the field
    };
    for (const RealCase& c : cases) {
        std::string out = "|";
        put_fixed(out, c.value, c.width, c.decimals);
        EXPECT_EQ(out, std::string("|") + c.expected) << "value " << c.value;
    }
}

TEST(FixedFormat, ScientificFieldsUseAnUpperCaseExponent) {
    const RealCase cases[] = {
        {0.0123, 18, 10, "  1.2300000000E-02"},
        {-0.61234567890, 18, 10, " -6.1234567890E-01"},
        {4051.6575098, 18, 10, "  4.0516575098E+03"},
        {0.0, 18, 10, "  0.0000000000E+00"},
        {-0.0, 18, 10, "  0.0000000000E+00"},
        {-1e-120, 18, 10, "-1.0000000000E-120"},  // three-digit exponent still fits 18 columns
        {1234.6, 12, 3, "   1.235E+03"},
    };
    for (const RealCase& c : cases) {
        std::string out;
        put_sci(out, c.value, c.width, c.decimals);
        EXPECT_EQ(out, c.expected) << "value " << c.value;
    }
}

// A value too wide for its fixed-point field goes in scientific notation with the decimals
// that fit; the profile program's number rule reads it back to the value within them.
TEST(FixedFormat, AValueTooWideForItsFieldIsWrittenInAFormThatFits) {
    const struct {
        double value;
        int width;
        int decimals;
        const char* expected;
    } cases[] = {
        {-9999.999999, 12, 6, "-9999.999999"},    // fits: as put_fixed
        {-103240.721613, 12, 6, "-1.03241E+05"},  // Fe-C of ferrocene at --step 0.02
        {2268.736667, 10, 6, "2.2687E+03"},
        {1.0e200, 12, 6, "1.00000E+200"},
        {-1.5e200, 10, 6, "-1.50E+200"},
        {-4e-7, 10, 6, "  0.000000"},  // a small value fits in fixed point, as zero
        {123456.0, 7, 2, "1.2E+05"},
        {-123456.0, 7, 2, " -1E+05"},  // no decimals left
    };
    for (const auto& c : cases) {
        std::string out = "|";
        put_fitted(out, c.value, c.width, c.decimals);
        EXPECT_EQ(out, std::string("|") + c.expected) << "value " << c.value;
        ASSERT_EQ(out.size(), static_cast<std::size_t>(c.width) + 1);
        const std::optional<double> back =
            text::parse_real(out.substr(out.find_first_not_of("| ")));
        ASSERT_TRUE(back.has_value()) << out;
        // Half a unit of the last decimal: of the value itself in fixed point, of the mantissa
        // (at least 1) in scientific notation.
        const std::size_t e = out.find('E'), point = out.find('.');
        const int kept = e == std::string::npos       ? c.decimals
                         : point == std::string::npos ? 0
                                                      : static_cast<int>(e - point - 1);
        const double scale = e == std::string::npos ? 1.0 : std::abs(c.value);
        EXPECT_LE(std::abs(*back - c.value), 0.5 * std::pow(10.0, -kept) * scale) << out;
    }
    std::string out;
    EXPECT_THROW(put_fitted(out, -123456.0, 5, 2), std::length_error);  // "-1E+05" is 6
    EXPECT_THROW(put_fitted(out, std::nan(""), 12, 6), std::domain_error);
    EXPECT_EQ(out, "");
}

TEST(FixedFormat, IntegersAndTextFillTheirFields) {
    std::string out;
    put_int(out, 1, 6);
    put_text(out, " C(1)", 10);
    put_int(out, -42, 4);
    put_text(out, "", 3);
    EXPECT_EQ(out, "     1 C(1)      -42   ");
    EXPECT_EQ(fixed_text(-1.2651724, 6), "-1.265172");
    EXPECT_EQ(fixed_text(-1e-9, 6), "0.000000");
}

TEST(FixedFormat, RefusesWhatDoesNotFit) {
    std::string out;
    EXPECT_THROW(put_fixed(out, 123456.5, 12, 6), std::length_error);
    EXPECT_THROW(put_fixed(out, -10000.0, 12, 6), std::length_error);
    EXPECT_THROW(put_sci(out, -1e-120, 17, 10), std::length_error);
    EXPECT_THROW(put_int(out, 1234567, 6), std::length_error);
    EXPECT_THROW(put_text(out, "ABCDEFGHIJK", 10), std::length_error);
    EXPECT_THROW(put_fixed(out, std::nan(""), 12, 6), std::domain_error);
    EXPECT_THROW(put_sci(out, std::numeric_limits<double>::infinity(), 18, 10), std::domain_error);
    EXPECT_EQ(out, "") << "a refused field must leave the line untouched";
}

}  // namespace

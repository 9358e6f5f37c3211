// The text rules: fixed lines and names, blanks, the case rules and the
// fixed-field format with its asterisks.
#include <gtest/gtest.h>

#include <string>

#include "text/text.hpp"

using namespace text;

namespace {

// view gives the full fixed width, 255 for a Line and 10 for a Name, so short text compares equal
// only with its padding: "ab" needs 253 spaces.
TEST(Text, FixedLinesArePaddedOrCut) {
    Line line;
    set_text(line, std::string(300, 'a'));
    EXPECT_EQ(view(line), std::string(255, 'a'));
    set_text(line, "ab");
    EXPECT_EQ(view(line), "ab" + std::string(253, ' '));
    Name name;
    set_name(name, "abcdefghijkl");
    EXPECT_EQ(view(name), "abcdefghij");
    EXPECT_EQ(view(blank_name()), std::string(10, ' '));
}

TEST(Text, BlanksAreTheOnlyWhiteSpace) {
    EXPECT_TRUE(is_blank(""));
    EXPECT_TRUE(is_blank("   "));
    EXPECT_FALSE(is_blank("\t"));
    // The dot is character 255, the last of a full line, so a scan that stops early would call
    // this blank.
    EXPECT_FALSE(is_blank(std::string(254, ' ') + "."));
    // Only spaces are trimmed: the tab stops the cut.
    EXPECT_EQ(trim_right("  a b \t  "), "  a b \t");
    EXPECT_EQ(trim_left("  a b  "), "a b  ");
    EXPECT_EQ(trim("   "), "");
}

TEST(Text, CaseRules) {
    // Letters after a digit or underscore matter too: "h_o" gives "H_O", while a leading blank
    // leaves the name as typed.
    const std::pair<std::string, std::string> names[] = {
        {"cl(1)", "Cl(1)"}, {"CL(1)", "Cl(1)"}, {"c1", "C1"}, {" c(1)", " c(1)"}, {"h_o", "H_O"},
    };
    for (const auto& [typed, fixed] : names) {
        Name name;
        set_name(name, typed);
        fix_name_case(name);
        EXPECT_EQ(trim_right(view(name)), fixed) << typed;
    }
    std::string label = "Cl(2)";
    make_lower(label);
    EXPECT_EQ(label, "cl(2)");
}

// The sign and point count towards the width: -12345678.00 fills 12 exactly, -123456789.00 needs
// 13 and becomes all asterisks. 0.0625 is exact in binary, a true tie, and goes to the even digit,
// 0.062.
TEST(Text, FixedFieldWithAsterisks) {
    struct Case {
        double value;
        int width, decimals;
        std::string text;
    } cases[] = {
        {0.5, 12, 2, "        0.50"},
        {-12345678.0, 12, 2, "-12345678.00"},
        {-123456789.0, 12, 2, "************"},
        {12345.6789012345, 15, 7, "  12345.6789012"},
        {-0.00000004, 15, 7, "     -0.0000000"},
        {1e7, 15, 7, "***************"},
        {1e300, 20, 3, std::string(20, '*')},
        {0.0625, 20, 3, std::string(15, ' ') + "0.062"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixed_field(c.value, c.width, c.decimals), c.text) << c.value;
}

}  // namespace

// make_report's command line: accepted spellings, refused ones, and bond resolution by
// number and by label.
#include "options.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "molecules.hpp"

namespace {

using namespace bpgen;

TEST(CommandLineOptions, ParsesEveryOptionInBothSpellings) {
    const CommandLine defaults = parse_command_line({});
    EXPECT_EQ(defaults.molecule, "ethene");
    EXPECT_EQ(defaults.bond, "1,2");
    EXPECT_EQ(defaults.units, UnitStyle::atomic);
    EXPECT_FALSE(defaults.spacing || defaults.points || defaults.lean || defaults.help ||
                 defaults.list);
    EXPECT_EQ(defaults.output, "");

    const CommandLine a =
        parse_command_line({"--molecule", "formaldehyde", "--bond=C(1),O(1)", "--units", "eang",
                            "--spacing=0.01", "--lean", "--output", "x.out"});
    EXPECT_EQ(a.molecule, "formaldehyde");
    EXPECT_EQ(a.bond, "C(1),O(1)");
    EXPECT_EQ(a.units, UnitStyle::angstrom);
    ASSERT_TRUE(a.spacing.has_value());
    EXPECT_DOUBLE_EQ(*a.spacing, 0.01);
    EXPECT_TRUE(a.lean);
    EXPECT_EQ(a.output, "x.out");

    const CommandLine b = parse_command_line({"--units=none", "--points", "2000000", "--list"});
    EXPECT_EQ(b.units, UnitStyle::none);
    ASSERT_TRUE(b.points.has_value());
    EXPECT_EQ(*b.points, 2000000);
    EXPECT_TRUE(b.list);
    EXPECT_EQ(parse_command_line({"--units", "au"}).units, UnitStyle::atomic);
    EXPECT_TRUE(parse_command_line({"--help"}).help);
}

TEST(CommandLineOptions, RefusesMalformedArguments) {
    const std::vector<std::vector<std::string>> bad = {
        {"ethene"},                                // not an option
        {"--colour", "red"},                       // unknown option
        {"--molecule"},                            // value missing
        {"--units", "bohr"},                       // unknown units style
        {"--spacing", "0.05x"},                    // trailing text
        {"--spacing", ""},                         // empty number
        {"--spacing", "0"},                        // below the smallest spacing
        {"--spacing=1"},                           // above the largest
        {"--points", "5"},                         // too few points
        {"--points", "1e6"},                       // not an integer
        {"--spacing", "0.05", "--points", "100"},  // both
        {"--lean=yes"},                            // flag with a value
    };
    for (const auto& args : bad) {
        std::string joined;
        for (const std::string& s : args) joined += s + " ";
        EXPECT_THROW(parse_command_line(args), std::invalid_argument) << joined;
    }
}

TEST(CommandLineOptions, ResolvesBondsByNumberOrLabel) {
    const Molecule mol = molecule("formaldehyde");
    struct Case {
        const char* bond;
        std::size_t a;
        std::size_t b;
    };
    const Case good[] = {
        {"1,2", 0, 1}, {"2,1", 1, 0}, {"C(1),O(1)", 0, 1}, {"o(1),h(2)", 1, 3}, {"4,C(1)", 3, 0}};
    for (const Case& c : good) {
        const auto [a, b] = resolve_bond(mol, c.bond);
        EXPECT_EQ(a, c.a) << c.bond;
        EXPECT_EQ(b, c.b) << c.bond;
    }
    for (const char* bond : {"1", "1,2,3", "1,1", "0,2", "1,5", "C(1),C(2)", "C(1)-O(1)", ",2"})
        EXPECT_THROW(resolve_bond(mol, bond), std::invalid_argument) << bond;
    EXPECT_THROW(molecule("benzene"), std::invalid_argument);
    EXPECT_NE(usage_text().find("--molecule"), std::string::npos);
}

}  // namespace

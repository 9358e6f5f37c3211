// The bond-path report's layout as both programs see it: the key phrases by which the
// profile reader finds its lines (anywhere in a line, letter for letter) and the columns
// of the fixed-column rows. bondpath's writer composes its lines from these and
// bondprofile's reader looks for them, so a change here changes both sides at once.
// Columns are 1-based, as a report's layout is described.
#pragma once

#include <string_view>

namespace text {

namespace report_format {

inline constexpr std::string_view title_phrase = "Bond Path Analysis for";  // then "A-B:"
inline constexpr std::string_view summary_phrase = "Summary of CPs:";       // 3 lines, then rows
inline constexpr std::string_view point_phrase = "The point is";            // then x y z, free form
inline constexpr std::string_view block_end_phrase = "decomposition of the Hessian";
inline constexpr std::string_view density_phrase = "Property";  // rho after the first colon
inline constexpr std::string_view hessian_phrase = "Hessian";   // first of three rows
inline constexpr std::string_view units_phrase = "Quantities are in";
inline constexpr std::string_view angstrom_phrase = "e/Ang";  // on the units line: Angstrom

// Every phrase above: text of the writer's own choosing must contain none of them.
inline constexpr std::string_view key_phrases[] = {title_phrase,   summary_phrase,   point_phrase,
                                                   units_phrase,   block_end_phrase, density_phrase,
                                                   hessian_phrase, angstrom_phrase};

// Where a point line's coordinates start (after "The point is ").
inline constexpr int point_numbers_column = 14;

struct Field {
    int first;  // first column
    int width;
};

// A critical-point row: number, then the coordinates.
inline constexpr Field cp_number = {1, 6};
inline constexpr Field cp_xyz[3] = {{41, 11}, {52, 11}, {63, 11}};

// An atom row: number, name, three reals that must read (charge, mass, radius), the
// coordinates.
inline constexpr Field atom_number = {1, 6};
inline constexpr Field atom_name = {8, 10};
inline constexpr Field atom_reals[3] = {{18, 8}, {26, 8}, {34, 8}};
inline constexpr Field atom_xyz[3] = {{45, 12}, {57, 12}, {69, 12}};

// A Hessian row: three reals.
inline constexpr Field hessian_row[3] = {{19, 18}, {37, 18}, {55, 18}};

}  // namespace report_format

}  // namespace text

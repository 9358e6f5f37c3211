// Number reading for the report, independent of the locale.
// Fixed-column fields: read from exactly their columns; blanks anywhere in
// the field are ignored and an all-blank field reads 0. Free-form lists:
// numbers separated by blanks, tabs or commas, taken from the start.
// "Unreadable" is an empty optional or false, never an exception.
#pragma once

#include <optional>
#include <string_view>

namespace bondprofile {

// An integer field: optional sign and digits; must fit a 32-bit int.
std::optional<int> read_int_field(const char* field, int width);

// A real field: optional sign, digits with an optional decimal point (none
// means a whole number), optional exponent with E or D in either case (or,
// as Fortran writes three-digit exponents, a bare signed exponent: 0.12-100).
// A value too large for a double is unreadable; one too small reads as zero.
// The report's fields never touch, so the bare exponent is safe here; the
// wavefunction readers' parse_real (wavefunction/text_cursor.hpp) refuses it
// because .wfn fields do touch.
std::optional<double> read_real_field(const char* field, int width);

// Reads count numbers from the start of text into values. false when an
// item that is needed is not a number or there are fewer than count.
bool read_free_form(std::string_view text, double* values, int count);

}  // namespace bondprofile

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

// A real field: the number rule of text/numbers.hpp (E or D exponents, and
// Fortran's bare three-digit exponent 0.12-100: the report's fields never
// touch) on the field without its blanks.
std::optional<double> read_real_field(const char* field, int width);

// Reads count numbers from the start of text into values. false when an
// item that is needed is not a number or there are fewer than count.
bool read_free_form(std::string_view text, double* values, int count);

}  // namespace bondprofile

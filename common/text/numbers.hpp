// The one real-number rule of both programs (the report's fields and lists, and every
// wavefunction format), independent of the locale.
#pragma once

#include <optional>
#include <string_view>

namespace text {

// A real written without blanks; the whole text must be the number. An optional sign,
// digits with an optional decimal point (at least one digit), then an optional exponent:
// E or D in either case with an optional sign and digits, or Fortran's exponent without a
// letter when it has three digits, a bare signed exponent (0.12-100 is 0.12E-100). A value
// too large for a double is not a number; one too small reads as zero. Empty text, infinity
// and NaN are not numbers. A format whose fields may touch (.wfn coordinates,
// "0.00000000-94.48630664") must cut them apart before this is called: a sign after a digit
// is an exponent here.
std::optional<double> parse_real(std::string_view s);

}  // namespace text

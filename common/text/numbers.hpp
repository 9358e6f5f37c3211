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

// How a real that parse_real reads was printed: the digits after its point, and its exponent
// where it has one (E, D or Fortran's bare sign).
struct PrintedDigits {
    int decimals = 0;
    bool point = false;
    bool exponent_written = false;
    int exponent = 0;
};
PrintedDigits printed_digits(std::string_view token);
// One unit in the last printed place of such a real: 1e-6 for "0.123456", 1e-15 for
// "-.14088313098110E-01" and for "1.4088313098110D-02"; 0 for an integer ("0", "12"), which
// is exact.
double printed_unit(std::string_view token);
double printed_unit(const PrintedDigits& digits);

}  // namespace text

// Fixed-width number and text fields for the bond-path report writer, appended to a std::string.
// Built on std::to_chars: locale-independent and fast enough for reports of millions of
// points. A value that does not fit its field is a programming error and throws
// std::length_error rather than printing asterisks that a reader would take as text.
#pragma once

#include <string>
#include <string_view>

namespace bondpath {

// Right-justified fixed-point, e.g. put_fixed(out, -1.5, 11, 6) appends "  -1.500000".
// A value that rounds to zero never carries a minus sign.
void put_fixed(std::string& out, double value, int width, int decimals);

// put_fixed where the value fits; else the same value in scientific notation with as many
// decimals as the field holds (put_fitted(out, -103240.7, 12, 6) appends "-1.03241E+05"),
// which every reader of the report's numbers takes as well. Throws std::length_error only
// when not even one significant digit fits.
void put_fitted(std::string& out, double value, int width, int decimals);

// Right-justified scientific notation with `digits` decimals and an upper-case exponent
// letter, e.g. put_sci(out, 0.0123, 18, 10) appends "  1.2300000000E-02".
void put_sci(std::string& out, double value, int width, int digits);

// Right-justified integer.
void put_int(std::string& out, long long value, int width);

// Left-justified text padded with blanks to `width`.
void put_text(std::string& out, std::string_view text, int width);

// Fixed-point without padding, e.g. fixed_text(0.25, 6) is "0.250000".
std::string fixed_text(double value, int decimals);

}  // namespace bondpath

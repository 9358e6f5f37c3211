// Field formatting on std::to_chars, with the two adjustments a Fortran-style report needs:
// upper-case exponent letters and no "-0.000000".
#include "bondpath/report/fixed_format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace bondpath {

namespace {

// Formats into buf and returns the text; drops the sign of a value whose digits are all zero.
std::string_view format(std::array<char, 64>& buf, double value, std::chars_format fmt,
                        int precision) {
    if (!std::isfinite(value))
        throw std::domain_error("cannot write a non-finite number into a report");
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, fmt, precision);
    if (res.ec != std::errc()) throw std::length_error("number too long to format");
    std::string_view text(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    if (fmt == std::chars_format::scientific) {
        if (const auto e = text.find('e'); e != std::string_view::npos) buf[e] = 'E';
    }
    if (text.front() == '-') {
        const auto mantissa_end =
            fmt == std::chars_format::scientific ? text.find('E') : text.size();
        if (text.substr(1, mantissa_end - 1).find_first_of("123456789") == std::string_view::npos)
            text.remove_prefix(1);
    }
    return text;
}

void put_padded(std::string& out, std::string_view text, int width) {
    if (static_cast<int>(text.size()) > width)
        throw std::length_error("number " + std::string(text) + " does not fit a field of " +
                                std::to_string(width) + " characters");
    out.append(static_cast<std::size_t>(width) - text.size(), ' ');
    out.append(text);
}

}  // namespace

void put_fixed(std::string& out, double value, int width, int decimals) {
    std::array<char, 64> buf;
    put_padded(out, format(buf, value, std::chars_format::fixed, decimals), width);
}

void put_fitted(std::string& out, double value, int width, int decimals) {
    std::array<char, 64> buf;
    // Beyond 1e40 the fixed-point text fits no field (nor the buffer).
    if (std::abs(value) < 1e40) {
        const std::string_view fixed = format(buf, value, std::chars_format::fixed, decimals);
        if (static_cast<int>(fixed.size()) <= width) return put_padded(out, fixed, width);
    }
    std::string_view sci;
    for (int digits = decimals; digits >= 0; --digits) {
        sci = format(buf, value, std::chars_format::scientific, digits);
        if (static_cast<int>(sci.size()) <= width) return put_padded(out, sci, width);
    }
    put_padded(out, sci, width);  // throws, naming the value
}

void put_sci(std::string& out, double value, int width, int digits) {
    std::array<char, 64> buf;
    put_padded(out, format(buf, value, std::chars_format::scientific, digits), width);
}

void put_int(std::string& out, long long value, int width) {
    std::array<char, 32> buf;
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    put_padded(out, std::string_view(buf.data(), static_cast<std::size_t>(res.ptr - buf.data())),
               width);
}

void put_text(std::string& out, std::string_view text, int width) {
    if (static_cast<int>(text.size()) > width)
        throw std::length_error("text \"" + std::string(text) + "\" does not fit a field of " +
                                std::to_string(width) + " characters");
    out.append(text);
    out.append(static_cast<std::size_t>(width) - text.size(), ' ');
}

std::string fixed_text(double value, int decimals) {
    std::array<char, 64> buf;
    return std::string(format(buf, value, std::chars_format::fixed, decimals));
}

}  // namespace bondpath

// The number rule. A real is checked against the notation first and only then converted
// with std::from_chars, which ignores the locale.
#include "text/numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>
#include <vector>

namespace text {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The general conversion: any accepted notation, with the decision between
// overflow (unreadable) and underflow (zero) made from the decimal exponent.
std::optional<double> parse_real_general(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

    // Significant digits, kept without the point and without leading zeros;
    // the point's position goes into the exponent instead.
    char text[300];
    std::size_t ndigits = 0;
    long long point_shift = 0;
    bool seen_point = false;
    std::size_t mantissa_digits = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (is_digit(c)) {
            ++mantissa_digits;
            if (!(ndigits == 0 && c == '0')) {
                if (ndigits < 280) {
                    text[ndigits++] = c;
                    if (seen_point) --point_shift;
                } else if (!seen_point) {
                    ++point_shift;  // digits beyond any double's precision
                }
            } else if (seen_point) {
                --point_shift;
            }
        } else if (c == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
    }
    if (mantissa_digits == 0) return std::nullopt;

    long long exponent = 0;
    if (i < s.size()) {
        const char c = s[i];
        if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
            ++i;
        } else if (c != '+' && c != '-') {
            return std::nullopt;
        }
        bool exponent_negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponent_negative = s[i++] == '-';
        std::size_t exponent_digits = 0;
        for (; i < s.size() && is_digit(s[i]); ++i) {
            ++exponent_digits;
            if (exponent < 100000000) exponent = exponent * 10 + (s[i] - '0');
        }
        if (exponent_digits == 0 || i != s.size()) return std::nullopt;
        if (exponent_negative) exponent = -exponent;
    }

    if (ndigits == 0) return negative ? -0.0 : 0.0;
    const long long scale = exponent + point_shift;
    // 10^(magnitude-1) <= value < 10^magnitude
    const long long magnitude = scale + static_cast<long long>(ndigits);
    if (magnitude > 400) return std::nullopt;
    if (magnitude < -400) return negative ? -0.0 : 0.0;

    text[ndigits] = 'e';
    const auto written = std::to_chars(text + ndigits + 1, text + sizeof text, scale);
    double value = 0.0;
    const auto result = std::from_chars(text, written.ptr, value);
    if (result.ec == std::errc::result_out_of_range) {
        if (magnitude > 0) return std::nullopt;  // beyond the largest double
        value = 0.0;                             // below the smallest one
    } else if (result.ec != std::errc() || result.ptr != written.ptr) {
        return std::nullopt;
    }
    if (value == std::numeric_limits<double>::infinity()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

// The common notations go straight to from_chars once their form is checked; the rest (a
// D exponent, a bare signed exponent, a leading plus, out-of-range values) take the
// general way.
std::optional<double> parse_real(std::string_view s) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    // Up to 19 digits, leading zeros included, fit the 64-bit mantissa.
    std::uint64_t mantissa = 0;
    const std::size_t integer_start = i;
    while (i < s.size() && is_digit(s[i])) mantissa = mantissa * 10 + (s[i++] - '0');
    std::size_t digits = i - integer_start;
    int scale = 0;  // decimal exponent contributed by the point
    if (i < s.size() && s[i] == '.') {
        const std::size_t fraction_start = ++i;
        while (i < s.size() && is_digit(s[i])) mantissa = mantissa * 10 + (s[i++] - '0');
        digits += i - fraction_start;
        scale = -static_cast<int>(i - fraction_start);
    }
    if (digits > 19) return parse_real_general(s);
    if (digits == 0) return parse_real_general(s);
    int exponent = 0;
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'E') return parse_real_general(s);
        ++i;
        bool exponent_negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponent_negative = s[i++] == '-';
        const std::size_t exponent_start = i;
        while (i < s.size() && is_digit(s[i]) && i - exponent_start < 4)
            exponent = exponent * 10 + (s[i++] - '0');
        if (i == exponent_start || i != s.size()) return parse_real_general(s);
        if (exponent_negative) exponent = -exponent;
    }
    // Exact fast path: a mantissa below 2^53 times or divided by a power of
    // ten that is itself exact gives the correctly rounded double in one
    // operation.
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const int e = exponent + scale;
    if (mantissa < (std::uint64_t{1} << 53) && e >= -22 && e <= 22) {
        double value = static_cast<double>(mantissa);
        value = e < 0 ? value / powers[-e] : value * powers[e];
        return negative ? -value : value;
    }
    double value = 0.0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return parse_real_general(s);
    return value;
}

PrintedDigits printed_digits(std::string_view token) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    PrintedDigits p;
    std::size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    while (i < token.size() && digit(token[i])) ++i;
    p.point = i < token.size() && token[i] == '.';
    if (p.point)
        for (++i; i < token.size() && digit(token[i]); ++i) ++p.decimals;
    if (i < token.size()) {
        p.exponent_written = true;
        if (token[i] != '+' && token[i] != '-') ++i;  // E or D; a bare sign starts the exponent
        const bool negative = i < token.size() && token[i] == '-';
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
        for (; i < token.size() && digit(token[i]) && p.exponent < 10000; ++i)
            p.exponent = 10 * p.exponent + (token[i] - '0');
        if (negative) p.exponent = -p.exponent;
    }
    return p;
}

double printed_unit(std::string_view token) { return printed_unit(printed_digits(token)); }

double printed_unit(const PrintedDigits& p) {
    if (!p.point && !p.exponent_written) return 0.0;
    // Powers of ten from a table: this runs once for every coefficient of a file.
    constexpr int lowest = -400, highest = 400;
    static const std::vector<double> powers = [] {
        std::vector<double> v;
        for (int k = lowest; k <= highest; ++k) v.push_back(std::pow(10.0, k));
        return v;
    }();
    const int k = std::clamp(p.exponent - p.decimals, lowest, highest);
    return powers[static_cast<std::size_t>(k - lowest)];
}

}  // namespace text

// The number readers: the report's fields and lists, each number by the one
// rule of text/numbers.hpp.
#include "input/numbers.hpp"

#include <cstdint>
#include <cstring>
#include <limits>

#include "text/numbers.hpp"

namespace bondprofile {

using text::parse_real;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The field without its blanks, in out (at least width characters); the
// count of characters left.
std::size_t squeeze(const char* field, int width, char* out) {
    std::size_t n = 0;
    for (int k = 0; k < width; ++k)
        if (field[k] != ' ') out[n++] = field[k];
    return n;
}

}  // namespace

std::optional<int> read_int_field(const char* field, int width) {
    char buffer[256];
    if (width > 255) return std::nullopt;
    const std::size_t n = squeeze(field, width, buffer);
    if (n == 0) return 0;
    const std::string_view s(buffer, n);
    std::size_t i = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') negative = s[i++] == '-';
    std::int64_t value = 0;
    for (; i < s.size(); ++i) {
        if (!is_digit(s[i])) return std::nullopt;
        value = value * 10 + (s[i] - '0');
        if (value > std::numeric_limits<int>::max() + std::int64_t{1}) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<double> read_real_field(const char* field, int width) {
    if (width > 255) return std::nullopt;
    // Most fields are a number with blanks only in front: read it in place.
    const char* first = field;
    const char* last = field + width;
    while (first < last && *first == ' ') ++first;
    while (last > first && last[-1] == ' ') --last;
    if (first == last) return 0.0;
    const auto length = static_cast<std::size_t>(last - first);
    if (std::memchr(first, ' ', length) == nullptr)
        return parse_real(std::string_view(first, length));
    char buffer[256];
    const std::size_t n = squeeze(first, static_cast<int>(length), buffer);
    return parse_real(std::string_view(buffer, n));
}

bool read_free_form(std::string_view text, double* values, int count) {
    auto separator_blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t i = 0;
    for (int k = 0; k < count; ++k) {
        while (i < text.size() && separator_blank(text[i])) ++i;
        if (k > 0 && i < text.size() && text[i] == ',') {
            // The comma that ends the previous item, with blanks around it.
            ++i;
            while (i < text.size() && separator_blank(text[i])) ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && !separator_blank(text[i]) && text[i] != ',') ++i;
        if (i == start) return false;  // an empty item or the end of the text
        const std::optional<double> value = parse_real(text.substr(start, i - start));
        if (!value) return false;
        values[k] = *value;
    }
    return true;
}

}  // namespace bondprofile

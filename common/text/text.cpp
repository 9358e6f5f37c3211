// The text rules. Locale-free on purpose: a report written on one system
// must read the same on every other, so no <cctype> and no std::locale.
#include "text/text.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace text {

void set_text(Line& line, std::string_view text) {
    const std::size_t n = std::min(text.size(), line.size());
    std::memcpy(line.data(), text.data(), n);
    std::memset(line.data() + n, ' ', line.size() - n);
}

void set_name(Name& name, std::string_view text) {
    const std::size_t n = std::min(text.size(), name.size());
    std::memcpy(name.data(), text.data(), n);
    std::memset(name.data() + n, ' ', name.size() - n);
}

Name blank_name() {
    Name name;
    name.fill(' ');
    return name;
}

std::string_view view(const Line& line) { return {line.data(), line.size()}; }
std::string_view view(const Name& name) { return {name.data(), name.size()}; }

std::string_view trim_left(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && text[n] == ' ') ++n;
    return text.substr(n);
}

std::string_view trim_right(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return text.substr(0, n);
}

std::string_view trim(std::string_view text) { return trim_left(trim_right(text)); }

std::string_view trim_any(std::string_view text, std::string_view characters) {
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

bool is_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void make_lower(std::string& text) {
    for (char& c : text) c = to_lower(c);
}

void fix_name_case(Name& name) {
    for (char& c : name) c = to_upper(c);
    name[1] = to_lower(name[1]);
}

std::string fixed_field(double value, int width, int decimals) {
    char field[64];
    const int length = std::snprintf(field, sizeof field, "%*.*f", width, decimals, value);
    if (length < 0 || length > width) return std::string(static_cast<std::size_t>(width), '*');
    return std::string(field, static_cast<std::size_t>(length));
}

}  // namespace text

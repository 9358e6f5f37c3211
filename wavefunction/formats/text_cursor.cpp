// Line cursor and number parsing for the wavefunction readers.
#include "wavefunction/formats/text_cursor.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "text/text.hpp"

namespace wfn {

std::optional<int> parse_int(std::string_view token) {
    std::size_t start = (!token.empty() && token[0] == '+') ? 1 : 0;
    const std::string_view digits = token.substr(start);
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> split_tokens(std::string_view text, bool commas) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    auto separator = [&](char c) {
        return c == ' ' || c == '\t' || (commas && c == ',') || c == '\r' || c == '\n';
    };
    while (i < text.size()) {
        while (i < text.size() && separator(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !separator(text[i])) ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

std::string lower(std::string_view s) {
    std::string out(s);
    text::make_lower(out);
    return out;
}

std::optional<std::string_view> TextCursor::next() {
    prev_pos_ = pos_;
    if (pos_ >= text_.size()) {
        ended_ = true;
        return std::nullopt;
    }
    std::size_t end = pos_;
    while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
    const std::string_view line = text_.substr(pos_, end - pos_);
    if (end < text_.size() && text_[end] == '\r') {
        ++end;
        if (end < text_.size() && text_[end] == '\n') ++end;
    } else if (end < text_.size()) {
        ++end;  // the LF
    }
    pos_ = end;
    ++line_;
    return line;
}

std::string_view TextCursor::need(std::string_view what) {
    const auto line = next();
    if (!line) fail(what);
    return *line;
}

void TextCursor::unread() {
    if (ended_) {
        ended_ = false;
        return;
    }
    if (pos_ != prev_pos_) {
        pos_ = prev_pos_;
        --line_;
    }
}

std::optional<std::string_view> TextCursor::next_in_section() {
    const auto line = next();
    if (!line) return std::nullopt;
    const std::string_view t = trim(*line);
    if (!t.empty() && t[0] == '[') {
        unread();
        return std::nullopt;
    }
    return line;
}

void fail_at(const std::string& name, std::size_t line, const std::string& what) {
    throw FormatError(name + ":" + std::to_string(line) + ": expected " + what);
}

void TextCursor::fail(std::string_view what) const {
    if (ended_)
        throw FormatError(name_ + ": unexpected end of file, expected " + std::string(what));
    fail_at(name_, line_, std::string(what));
}

}  // namespace wfn

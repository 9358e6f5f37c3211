// Line-by-line reading of a wavefunction file held in memory, with the line number kept for
// messages, and locale-independent number parsing. Fortran's D exponent letter (1.0D-02) is
// accepted wherever a real is read. Overlong lines are not an error here: formats say
// nothing of line length.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/numbers.hpp"
#include "text/text.hpp"
#include "wavefunction/format_error.hpp"
#include "wavefunction/model/model.hpp"

namespace wfn {

// Reals by the one rule of both programs (text/numbers.hpp): E or D exponents and Fortran's
// bare three-digit exponent (1.0-100); overflow, infinity and NaN are not numbers. The .wfn
// reader cuts touching coordinates apart before it reads them.
using text::parse_real;
// Integer of at most 9 digits (with an optional sign); the whole token must be digits.
std::optional<int> parse_int(std::string_view token);

// How a real was printed (text/numbers.hpp): its digits and the unit in its last place.
using text::printed_digits;
using text::printed_unit;
using text::PrintedDigits;

// Tokens separated by blanks, tabs or (when `commas`) commas.
std::vector<std::string_view> split_tokens(std::string_view text, bool commas = false);

// Blanks, tabs, CRs and LFs off both ends (text/'s trim_white); ASCII lower case.
inline std::string_view trim(std::string_view s) { return text::trim_white(s); }
std::string lower(std::string_view s);
// True when `phrase` stands anywhere in `line`.
inline bool contains(std::string_view line, std::string_view phrase) {
    return line.find(phrase) != std::string_view::npos;
}

// The error of a reader: "NAME:LINE: expected WHAT".
[[noreturn]] void fail_at(const std::string& name, std::size_t line, const std::string& what);

class TextCursor {
  public:
    TextCursor(std::string_view text, std::string name) : text_(text), name_(std::move(name)) {}

    // Next line without its line end (LF, CR LF or lone CR); nullopt at the end of the text.
    std::optional<std::string_view> next();
    // Like next(), but the end of the text is an error: "expected WHAT".
    std::string_view need(std::string_view what);
    // Puts the last line back, once.
    void unread();
    // Like next(), for formats whose sections open with a bracketed name ("[GTO]"): a line
    // that starts with '[' (after blanks) ends the section and is put back for the caller
    // that reads section names; nullopt then, as at the end of the text.
    std::optional<std::string_view> next_in_section();
    // Number of the line last returned by next() (1-based; 0 before the first).
    std::size_t line_number() const { return line_; }
    const std::string& name() const { return name_; }
    // Offset in the text of the next line next() returns.
    std::size_t offset() const { return pos_; }

    // "NAME:LINE: expected WHAT" (at the end of the text: "NAME: unexpected end of file,
    // expected WHAT").
    [[noreturn]] void fail(std::string_view what) const;

  private:
    std::string_view text_;
    std::string name_;
    std::size_t pos_ = 0;
    std::size_t prev_pos_ = 0;
    std::size_t line_ = 0;
    bool ended_ = false;
};

}  // namespace wfn

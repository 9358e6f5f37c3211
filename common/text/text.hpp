// Text rules shared by every stage: fixed-length lines and names (blank-
// padded, cut at their length), blank trimming, the letter-case rules and
// the fixed-field number format with its asterisks. Nothing here knows the
// report, the run or the platform; everything above may use it.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace text {

using Line = std::array<char, 255>;  // fixed-length text line, blank-padded
using Name = std::array<char, 10>;   // fixed-length atom name, blank-padded

// Copies text into a fixed line or name, padded with blanks or cut.
void set_text(Line& line, std::string_view text);
void set_name(Name& name, std::string_view text);
Name blank_name();

std::string_view view(const Line& line);
std::string_view view(const Name& name);

// Trimming drops blanks only (a tab is not a blank).
std::string_view trim_left(std::string_view text);
std::string_view trim_right(std::string_view text);
std::string_view trim(std::string_view text);
// Drops any of the given characters at both ends (for answers and command
// texts, where tabs and CRs count as white space too).
std::string_view trim_any(std::string_view text, std::string_view characters);

// The other trim rule, for wavefunction files: blanks, tabs, CRs and LFs are
// all white space. Inline and a plain loop: the Molden reader trims every line
// (find_first_not_of would call memchr per character).
inline bool is_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline std::string_view trim_white(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && is_white(text[b])) ++b;
    while (e > b && is_white(text[e - 1])) --e;
    return text.substr(b, e - b);
}

// Blank: nothing but blanks; an empty text is blank.
bool is_blank(std::string_view text);

// ASCII letter case, independent of the locale.
char to_upper(char c);
char to_lower(char c);
void make_lower(std::string& text);

// The name case rule: every letter upper case, then the second character
// lower case ("CL(1)" and "cl(1)" both read "Cl(1)").
void fix_name_case(Name& name);

// value with the given decimals, right-justified in width columns (as
// printf's "%width.decimalsf"); width asterisks when it does not fit.
// width is at most 60.
std::string fixed_field(double value, int width, int decimals);

}  // namespace text

// The scanner of a formatted checkpoint's fields: every field line is read and its array's
// lines are stepped over once, when the file is opened; the values of a field are parsed when
// the reader asks for them. Nothing here knows what a field means.
#include "wavefunction/formats/fchk_fields.hpp"

#include <algorithm>
#include <cstdint>

#include "wavefunction/density/density_matrix.hpp"
#include "wavefunction/formats/read.hpp"

namespace wfn {

// Works in two passes over one text. The constructor walks it from top to bottom, recognises field
// lines by their fixed columns, and records type, count and offset under the label while stepping
// over the values. A later request finds the record, checks its type, goes back to the offset and
// parses. The first pass has already matched the count against the text, so the second can reserve
// memory and loop by it.
bool fchk_field_line(std::string_view line) {
    // Indices are zero-based: 40 to 42 are the blanks after the label and 43 is the type letter.
    // The length test comes first so that the fixed indices stay in range.
    if (line.size() < 44 || line.substr(40, 3) != "   ") return false;
    // A line that ends at the type letter passes here; the constructor refuses it for lack of a
    // value.
    if (line.size() > 44 && line[44] != ' ') return false;
    const char first = line[0];
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) return false;
    return line[43] == 'I' || line[43] == 'R' || line[43] == 'C' || line[43] == 'L';
}

namespace fchk {

namespace {

// A cheap test for the first pass: it stops at text such as a run of asterisks but leaves full
// parsing to values().
bool number_start(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }

}  // namespace

FchkFile::FchkFile(std::string_view text, const std::string& name) : text_(text), name_(name) {
    TextCursor in(text, name);
    title_ = std::string(trim(in.need("a title line")));
    job_ = std::string(trim(in.need("a job line 'type method basis'")));
    // At the top of each turn the cursor stands just past a whole field, its array included, so
    // the next line that is not blank must be a field line.
    while (const auto line = in.next()) {
        if (trim(*line).empty()) continue;
        if (!fchk_field_line(*line))
            in.fail("a field line 'label  I|R|C|L  value' or 'label  I|R|C|L  N= count'");
        Field f;
        f.type = (*line)[43];
        f.line = in.line_number();
        const std::string label(trim(line->substr(0, 40)));
        const auto tokens = split_tokens(line->substr(44));
        if (tokens.size() == 2 && tokens[0] == "N=") {
            const auto n = parse_int(tokens[1]);
            if (!n || *n < 0) in.fail("'N=' and a count of values");
            f.array = true;
            f.count = static_cast<std::size_t>(*n);
            // Must be taken before skip_values moves the cursor past the array.
            f.data = in.offset();
            skip_values(in, f, label);
        } else if (tokens.size() == 1) {
            f.value = tokens[0];
        } else {
            in.fail("one value, or 'N=' and a count, after the type letter of '" + label + "'");
        }
        // emplace keeps the first field of a repeated label. For a label outside read_by_us the
        // second is dropped silently, its lines already stepped over.
        if (!fields_.emplace(label, f).second && read_by_us(label))
            in.fail("one field '" + label + "' only");
    }
}

std::string FchkFile::method() const {
    const auto tokens = split_tokens(job_);
    return tokens.size() >= 2 ? std::string(tokens[1]) : std::string();
}

std::vector<std::pair<std::string, std::string>> FchkFile::densities() const {
    std::vector<std::pair<std::string, std::string>> out;
    // The two fixed parts take 6 + 8 = 14 characters, so a longer label has a name between them:
    // "Total SCF Density" has 17 and gives "SCF". The map yields the labels in sorted order, not
    // the file's.
    for (const auto& [label, f] : fields_)
        if (f.array && f.type == 'R' && label.size() > 14 && label.rfind("Total ", 0) == 0 &&
            label.substr(label.size() - 8) == " Density")
            out.emplace_back(label, label.substr(6, label.size() - 14));
    return out;
}

std::optional<long long> FchkFile::integer(const std::string& label) const {
    const Field* f = find(label);
    if (f == nullptr) return std::nullopt;
    // An absent field is the caller's to judge; one that is present with the wrong form is an
    // error.
    if (f->array || f->type != 'I') fail_at(name_, f->line, "'" + label + "' as one integer");
    const auto v = parse_int(f->value);
    if (!v) fail_at(name_, f->line, "'" + label + "' as one integer");
    return *v;
}

long long FchkFile::need_integer(const std::string& label) const {
    const auto v = integer(label);
    if (!v) missing(label);
    return *v;
}

// Keep this in step with the labels the reader asks for: one left out can still be read, but a
// duplicate of it would go unreported.
bool FchkFile::read_by_us(const std::string& label) {
    return label.rfind("Total ", 0) == 0 || label.find("MO coefficients") != std::string::npos ||
           label.rfind("Number of ", 0) == 0 || label == "Charge" || label == "Atomic numbers" ||
           label == "Nuclear charges" || label == "Current cartesian coordinates" ||
           label == "Shell types" || label == "Shell to atom map" ||
           label == "Primitive exponents" ||
           label.find("Contraction coefficients") != std::string::npos;
}

void FchkFile::skip_values(TextCursor& in, const Field& f, const std::string& label) const {
    const std::string what = "the " + std::to_string(f.count) + " values of '" + label +
                             "' (line " + std::to_string(f.line) + ")";
    if (f.type == 'C' || f.type == 'L') {
        const std::size_t per_line = f.type == 'C' ? 5 : 72;
        // Rounds up: 7 words at 5 a line take (7 + 4) / 5 = 2 lines, and a count of 0 takes none.
        for (std::size_t k = 0; k < (f.count + per_line - 1) / per_line; ++k) in.need(what);
        return;
    }
    std::size_t seen = 0;
    while (seen < f.count) {
        const auto tokens = split_tokens(in.need(what));
        // The array must end exactly at a line's end: for a count of 7, lines of 5 and 2 pass, 5
        // and 3 fail. Refusing an empty line also means that each turn advances.
        if (tokens.empty() || tokens.size() > f.count - seen) in.fail(what);
        for (std::string_view t : tokens)
            if (!number_start(t[0]))
                in.fail(what + ", found '" + std::string(t.substr(0, 24)) + "'");
        seen += tokens.size();
    }
}

// Integers travel as double too, which is exact up to 2^53.
std::vector<double> FchkFile::values(const std::string& label, char type,
                                     std::optional<std::size_t> want,
                                     std::vector<double>* half_units, std::size_t how_many) const {
    const Field* f = find(label);
    if (f == nullptr) missing(label);
    const std::string kind = type == 'I' ? "integers" : "real numbers";
    if (!f->array || f->type != type)
        fail_at(name_, f->line, "'" + label + "' as an array of " + kind);
    if (want && f->count != *want)
        fail_at(name_, f->line,
                "'" + label + "' with N= " + std::to_string(*want) +
                    ", found N= " + std::to_string(f->count));
    // The count was backed by the text when the file was scanned.
    std::vector<double> out;
    out.reserve(f->count);
    if (half_units != nullptr) {
        half_units->clear();
        half_units->reserve(std::min(f->count, how_many));
    }
    TextCursor in(text_.substr(f->data), name_);
    const std::size_t first_line = f->line + 1;
    while (out.size() < f->count) {
        const std::string_view line = in.need("values");
        for (std::string_view t : split_tokens(line)) {
            std::optional<double> v;
            if (type == 'I') {
                if (const auto i = parse_int(t)) v = *i;
            } else {
                v = parse_real(t);
            }
            if (!v)
                fail_at(name_, first_line + in.line_number() - 1,
                        "value " + std::to_string(out.size() + 1) + " of '" + label + "' as " +
                            (type == 'I' ? "an integer" : "a finite real number") + ", found '" +
                            std::string(t.substr(0, 24)) + "'");
            out.push_back(*v);
            // Units stop at how_many while the values go on, so the vector may be shorter than the
            // result; equal indices still belong together.
            if (half_units != nullptr && half_units->size() < how_many)
                half_units->push_back(printed_half_unit(t));
        }
    }
    return out;
}

}  // namespace fchk

}  // namespace wfn

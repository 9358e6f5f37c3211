// The fields of a formatted checkpoint, as a scanner finds them: a title line, a job line, then
// field lines (a 40-character label, the type letter I, R, C or L in column 44, then a value or
// "N=" and a count), each array's values on the lines below in free blank-separated form (I: 6
// a line, R: 5, C: 5 words of 12 characters, L: 72 letters). Labels are looked up by name and
// values read on request, checked for their type and count. What the fields mean is the
// reader's (read_fchk.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wavefunction/formats/text_cursor.hpp"

namespace wfn::fchk {

struct Field {
    char type = 'I';         // I, R, C or L
    std::size_t line = 0;    // of the field line
    bool array = false;      // "N= count" and values on the lines below
    std::string_view value;  // of a scalar
    std::size_t count = 0;   // of an array
    std::size_t data = 0;    // offset of the array's first line in the text
};

// The text must outlive the FchkFile: fields point into it.
class FchkFile {
  public:
    // Scans every field line and steps over every array (its values only checked to start like
    // numbers); a broken line, or a field the reader uses given twice, is a FormatError.
    FchkFile(std::string_view text, const std::string& name);

    const std::string& title() const { return title_; }
    // The method of the job line ("FORCE  DF-MP2  6-31G*": DF-MP2); empty when it has none.
    std::string method() const;
    const std::string& name() const { return name_; }

    const Field* find(const std::string& label) const {
        const auto it = fields_.find(label);
        return it == fields_.end() ? nullptr : &it->second;
    }

    // Labels of the fields that match "Total NAME Density", with NAME.
    std::vector<std::pair<std::string, std::string>> densities() const;

    std::optional<long long> integer(const std::string& label) const;
    long long need_integer(const std::string& label) const;

    // The values of an array field, checked for their number (`want`, when given) and type;
    // with `half_units`, also half a unit in the last digit of each as printed (of the first
    // `how_many` only, when given).
    std::vector<double> reals(const std::string& label,
                              std::optional<std::size_t> want = std::nullopt,
                              std::vector<double>* half_units = nullptr,
                              std::size_t how_many = SIZE_MAX) const {
        return values(label, 'R', want, half_units, how_many);
    }
    std::vector<long long> integers(const std::string& label,
                                    std::optional<std::size_t> want = std::nullopt) const {
        std::vector<long long> out;
        for (double v : values(label, 'I', want)) out.push_back(static_cast<long long>(v));
        return out;
    }

    [[noreturn]] void missing(const std::string& label) const {
        throw FormatError(name_ + ": expected the field '" + label + "'");
    }

  private:
    static bool read_by_us(const std::string& label);

    // Steps over an array's lines: numbers are counted (and only checked to start like
    // numbers) here, and read when a field is used; words and letters go by line count.
    void skip_values(TextCursor& in, const Field& f, const std::string& label) const;

    std::vector<double> values(const std::string& label, char type, std::optional<std::size_t> want,
                               std::vector<double>* half_units = nullptr,
                               std::size_t how_many = SIZE_MAX) const;

    std::string_view text_;
    std::string name_;
    std::string title_;
    std::string job_;
    std::map<std::string, Field> fields_;
};

}  // namespace wfn::fchk

// MEANPL: the reference-atom dialog and the reference vector. The user names
// atoms (none: the principal axis of ellipticity at the bcp is kept; two: the
// interatomic vector; three or more: the normal of their mean plane) and may
// ask for the plot to be reversed. Cancelling ends the run. Names that give no
// reference (unknown, a single one, atoms at one point or on one line) are
// asked again of a person at a terminal, warned about otherwise, and end a run
// whose answers came from the command line.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "model/data.hpp"
#include "platform/platform.hpp"
#include "text/text.hpp"

namespace bondprofile {

using namespace text;

struct NameList {
    std::array<Name, 20> names;  // blank where no entry stands
    int count = 0;               // n: entries that are not blank
};

// Splits the typed line into 20 slots: entries separated by a comma or runs
// of blanks, empty entries between commas keep their slot, each entry cut
// to 10 characters; then counts and applies the name case rule.
NameList split_names(std::string_view line);

// MEANPL(REFVEC, REVERSE): the dialog, the lookup among the atoms of d and
// the reference vector. refvec is left as it is when no atoms are named or
// some are not found. With given answers (the command line) nothing is asked,
// atoms may also be named by their position, and a list that gives no
// reference or names an atom twice ends the run with status 2.
void MEANPL(const Data& d, double* refvec, Reverse& reverse,
            const std::optional<platform::ReferenceAnswers>& given = std::nullopt);

}  // namespace bondprofile

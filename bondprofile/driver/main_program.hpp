// MAIN: the whole run on one Data, a fixed sequence of steps from opening
// the report to the graph file. It returns after the last step; a fatal
// condition anywhere throws RunFailed out of it.
// run_to_end: what every entry point does around MAIN.
// given: the reference-atom dialog's answers from the command line; none: the dialog asks.
#pragma once

#include <optional>

#include "platform/platform.hpp"

namespace bondprofile {

struct Data;

void MAIN(Data& d, const std::optional<platform::ReferenceAnswers>& given = std::nullopt);

// MAIN on d, then the end of the run: on RunFailed its line, and in every
// case the stop routine ("PROG_FINISH"). Returns the exit status (0, or the
// RunFailed's: 1, or 2 for command-line answers the model cannot use) for the
// caller to end the process with.
int run_to_end(Data& d, const std::optional<platform::ReferenceAnswers>& given = std::nullopt);

}  // namespace bondprofile

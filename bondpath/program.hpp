// The bondpath program as a function: arguments in, messages out, exit status back, so the
// tests run it in-process. Usage:
//   bondpath WAVEFUNCTION ATOM1 ATOM2 [--step BOHR] [--units au|eang|none] [--output FILE]
//            [--energy FILE]
//   bondpath WAVEFUNCTION --all [--output-dir DIR] [--step BOHR] [--units ...] [--threads N]
// Exit status 0 on success, 1 on an error (nothing written, an old report left as it was),
// 2 on a usage error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace bondpath {

// `terminal_columns`: the width of the terminal that `err` shows on, 0 when it is not one;
// --all then draws its progress line there (progress.hpp).
int run_bondpath(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 int terminal_columns = 0);

}  // namespace bondpath

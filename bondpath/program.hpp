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

int run_bondpath(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace bondpath

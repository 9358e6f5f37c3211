// The one error of a wavefunction file that cannot be read as it stands: broken, of unknown
// format, or failing the self-check. Its message names the file and, where a reader knows
// them, the line and what was expected there. Every layer of wavefunction/ throws it.
#pragma once

#include <stdexcept>

namespace wfn {

class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace wfn

// Where a long search says how far it has got: a stage of so many steps, then each step done
// (from any thread). The molecular graph's search reports through it; the command line draws
// it on a terminal (cli/progress.hpp), and anything else may count it or ignore it.
#pragma once

#include <cstddef>
#include <string>

namespace bondpath {

class Progress {
  public:
    virtual ~Progress() = default;
    // A stage of `total` steps, named as a person reads it ("critical points, seeds", "bonds
    // traced"); with `time_left`, the rest of the stage is worth an estimate of its time.
    virtual void begin(const std::string& what, std::size_t total, bool time_left) = 0;
    // One more step done; from any thread.
    virtual void advance() = 0;
};

}  // namespace bondpath

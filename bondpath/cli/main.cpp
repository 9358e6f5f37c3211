// bondpath: writes the bond-path report of one bond from a wavefunction file.
#include <iostream>
#include <string>
#include <vector>

#include "bondpath/cli/program.hpp"
#include "terminal/terminal.hpp"

int main(int argc, char** argv) {
    return bondpath::run_bondpath(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                  std::cerr, platform::error_terminal_columns());
}

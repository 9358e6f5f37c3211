// The program entry: the run happens in MAIN. The arguments go to the platform first,
// which answers --help and --version where there is a terminal to answer on, and may give
// the reference-atom dialog's answers, so that nothing is asked.
// The run's Data outlives the run: the process ends without taking its arrays apart.
#include "driver/main_program.hpp"
#include "model/data.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
    const auto answers = platform::handle_command_line(argc, argv);
    bondprofile::Data data;
    platform::end_process(bondprofile::run_to_end(data, answers));
}

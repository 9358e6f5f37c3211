// The program entry: no arguments, no settings; the run happens in MAIN.
#include "driver/main_program.hpp"

int main() { MAIN(); }

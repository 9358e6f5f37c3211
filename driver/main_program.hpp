// MAIN: the whole run, one fixed sequence of steps from opening the report
// to the stop routine. It never returns: every run ends in STOP_, after the
// last step or at the first fatal condition.
#pragma once

[[noreturn]] void MAIN();

// Returns DATA and the host state to the program start, so that a whole run
// can be driven again in the same process (tests, fuzzing).
void reset_run();

// The in-process test platform: captures host lines, answers the dialog
// from a script, holds a fake registry and records program starts. A run
// in-process ends as at an entry point (run_to_end), never the process.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/data.hpp"
#include "platform/dialog_model.hpp"
#include "tests/scratch_dir.hpp"

struct TestPlatform {
    std::vector<std::string> host_lines;
    std::vector<std::string> warnings;  // platform::warn, in order
    std::string line_end = "\n";

    // Dialog script: the outcome and what the user typed and ticked.
    int dialog_outcome = 1;
    std::string dialog_names;
    bool dialog_reverse = false;
    int dialogs_shown = 0;
    std::string initial_edit_text;  // as the dialog was shown
    int initial_check = -1;
    platform::DialogModel last_dialog;

    // Fake registry: key paths under HKEY_CLASSES_ROOT ("DPLOT\\shell") and
    // default values by key path. Values are raw bytes.
    std::vector<std::string> registry_keys;
    std::map<std::string, std::string> registry_values;
    std::vector<std::string> registry_calls;
    int open_handles = 0;

    struct Start {
        std::string program, argument;
    };
    std::vector<Start> starts;

    void reset() { *this = TestPlatform{}; }
};

extern TestPlatform test_platform;

// Result of one in-process run.
struct RunResult {
    int status = -1;  // 0, 1 or 2 as the process would end; -1: the action returned
    std::vector<std::string> lines;
    bondprofile::Data data;  // the run's model as the run left it
};

// Runs action on a fresh Data as an entry point runs MAIN: a RunFailed
// sends its line and the stop routine follows (its status); an action that
// returns leaves status -1 and sends nothing more.
RunResult run_until_ended(const std::function<void(bondprofile::Data&)>& action);

// Runs MAIN in the current folder with a fresh Data, as the program does.
RunResult run_main();

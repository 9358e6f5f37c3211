// The in-process test platform: captures host lines, answers the dialog
// from a script, holds a fake registry, records program starts, and ends a
// run by throwing RunEnded instead of ending the process.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dialog_model.hpp"

struct RunEnded {
    int status;
};

struct TestPlatform {
    std::vector<std::string> host_lines;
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

// Result of one in-process run of MAIN.
struct RunResult {
    int status = -1;
    std::vector<std::string> lines;
};

// Runs action with a fresh DATA until it returns (status -1) or the run
// ends through the stop routine; the host lines it sent.
RunResult run_until_ended(const std::function<void()>& action);

// Runs MAIN in the current directory with a fresh DATA.
RunResult run_main();

// A scratch folder, made current for the life of the object.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    std::filesystem::path path() const { return dir_; }
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

  private:
    std::filesystem::path dir_, previous_;
};

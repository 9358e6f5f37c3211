// The test platform behind platform.hpp, linked into the unit tests in
// place of the terminal or Win32 one.
#include "tests/test_platform.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "driver/main_program.hpp"
#include "host/host.hpp"
#include "platform/platform.hpp"

using namespace bondprofile;

TestPlatform test_platform;

namespace platform {

void send_host_line(const char* text) { test_platform.host_lines.emplace_back(text); }

// Nothing run in-process ends the process: runs return their status.
void end_process(int) { std::abort(); }

std::optional<ReferenceAnswers> handle_command_line(int, char**) { return std::nullopt; }

bool dialog_asks_a_person() { return false; }

void warn(const char* text) { test_platform.warnings.emplace_back(text); }

const char* line_end() { return test_platform.line_end.c_str(); }

void advise_large_block(void*, std::size_t) {}

int run_dialog(const DialogModel& dialog) {
    ++test_platform.dialogs_shown;
    test_platform.last_dialog = dialog;
    for (const DialogItem& item : dialog.items) {
        if (item.kind == DialogItem::Kind::edit)
            test_platform.initial_edit_text.assign(item.buffer, item.buffer_length);
        if (item.kind == DialogItem::Kind::check_box) test_platform.initial_check = *item.state;
    }
    if (test_platform.dialog_outcome != 1) return test_platform.dialog_outcome;
    for (const DialogItem& item : dialog.items) {
        if (item.kind == DialogItem::Kind::edit) {
            const std::string& text = test_platform.dialog_names;
            std::memset(item.buffer, ' ', static_cast<std::size_t>(item.buffer_length));
            std::memcpy(item.buffer, text.data(),
                        std::min(text.size(), static_cast<std::size_t>(item.buffer_length)));
        } else if (item.kind == DialogItem::Kind::check_box) {
            *item.state = test_platform.dialog_reverse ? 1 : 0;
        }
    }
    return 1;
}

namespace {
// Handles are indices into this list of opened key paths, plus one.
std::vector<std::string> handles;

std::string path_of(reg_key key) {
    if (key == HKEY_CLASSES_ROOT_KEY) return "";
    return handles.at(key - 1);
}
}  // namespace

long reg_open_key(reg_key parent, const char* subkey, std::uint32_t options, std::uint32_t access,
                  reg_key* result) {
    const std::string parent_path = path_of(parent);
    const std::string path = parent_path.empty() ? subkey : parent_path + "\\" + subkey;
    test_platform.registry_calls.push_back("open " + path + " " + std::to_string(options) + " " +
                                           std::to_string(access));
    for (const std::string& key : test_platform.registry_keys) {
        if (key == path) {
            handles.push_back(path);
            *result = handles.size();
            ++test_platform.open_handles;
            return REG_OK;
        }
    }
    return REG_NOT_FOUND;
}

long reg_query_default(reg_key key, unsigned char* buffer, std::uint32_t* size) {
    const std::string path = path_of(key);
    test_platform.registry_calls.push_back("query " + path + " " + std::to_string(*size));
    const auto it = test_platform.registry_values.find(path);
    if (it == test_platform.registry_values.end()) return REG_NOT_FOUND;
    const std::string& value = it->second;
    const std::uint32_t offered = *size;
    *size = static_cast<std::uint32_t>(value.size());
    if (value.size() > offered) {
        // The registry may leave partial data behind; make it visible.
        std::memcpy(buffer, value.data(), offered);
        return REG_MORE_DATA;
    }
    std::memcpy(buffer, value.data(), value.size());
    return REG_OK;
}

void reg_close_key(reg_key key) {
    test_platform.registry_calls.push_back("close " + path_of(key));
    --test_platform.open_handles;
}

int start_program(const char* program_text, const char* argument) {
    test_platform.starts.push_back({program_text, argument});
    return 0;
}

}  // namespace platform

RunResult run_until_ended(const std::function<void(Data&)>& action) {
    test_platform.host_lines.clear();
    RunResult result;
    try {
        action(result.data);
    } catch (const RunFailed& failure) {
        QXTEXTIO(failure.line());
        STOP_();
        result.status = failure.status();
    }
    result.lines = test_platform.host_lines;
    return result;
}

RunResult run_main() {
    test_platform.host_lines.clear();
    RunResult result;
    result.status = run_to_end(result.data);
    result.lines = test_platform.host_lines;
    return result;
}

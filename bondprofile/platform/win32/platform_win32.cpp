// The Win32 side of the seam: host lines as WM_COPYDATA to the window
// "QXWINMAIN", process end, the registry through advapi32 and the plotter
// start through CreateProcessA. The dialog lives in dialog_win32.cpp. Nothing
// here reports an error to the caller beyond the codes the seam asks for.
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/platform.hpp"
#include "platform/win32/command_line.hpp"

namespace platform {

namespace {

// A host that takes longer than this for one line is treated as gone for
// that line; the run goes on. A host that Windows already knows to be hung
// (it has not pumped messages for several seconds) costs no wait at all.
constexpr UINT host_timeout_ms = 5000;

// The seam's numbers stand for real handles, except the predefined root,
// which is a sign-extended 32-bit constant on 64-bit Windows.
HKEY to_hkey(reg_key key) {
    if (key == HKEY_CLASSES_ROOT_KEY) return HKEY_CLASSES_ROOT;
    return reinterpret_cast<HKEY>(key);
}

}  // namespace

void send_host_line(const char* text) {
    HWND host = FindWindowA(nullptr, "QXWINMAIN");
    if (host == nullptr) return;
    COPYDATASTRUCT data{};
    data.dwData = 0;
    data.cbData = static_cast<DWORD>(std::strlen(text) + 1);
    data.lpData = const_cast<char*>(text);
    DWORD_PTR answer = 0;
    // The answer is not used; SMTO_BLOCK keeps this thread from handling
    // anything else meanwhile, so lines can neither overlap nor reorder.
    SendMessageTimeoutA(host, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                        SMTO_ABORTIFHUNG | SMTO_BLOCK, host_timeout_ms, &answer);
}

void end_process(int status) { ExitProcess(static_cast<UINT>(status)); }

// A GUI program started beside the host window: its command line means nothing to it.
std::optional<ReferenceAnswers> handle_command_line(int, char**) { return std::nullopt; }

// The window is answered by a person, but it keeps the behaviour the host expects: a
// mistake is handled as it always was, never asked about again.
bool dialog_asks_a_person() { return false; }

// No console to write to.
void warn(const char*) {}

const char* line_end() { return "\r\n"; }

// Windows grants large pages only to privileged processes: nothing to ask.
void advise_large_block(void*, std::size_t) {}

long reg_open_key(reg_key parent, const char* subkey, std::uint32_t options, std::uint32_t access,
                  reg_key* result) {
    HKEY opened = nullptr;
    const LONG status = RegOpenKeyExA(to_hkey(parent), subkey, options, access, &opened);
    *result = status == ERROR_SUCCESS ? reinterpret_cast<reg_key>(opened) : 0;
    return status;
}

long reg_query_default(reg_key key, unsigned char* buffer, std::uint32_t* size) {
    DWORD type = 0;
    DWORD bytes = *size;
    const LONG status = RegQueryValueExA(to_hkey(key), "", nullptr, &type, buffer, &bytes);
    *size = bytes;
    return status;
}

void reg_close_key(reg_key key) { RegCloseKey(to_hkey(key)); }

int start_program(const char* program_text, const char* argument) {
    const Launch launch = combine_command(program_text, argument);
    if (!launch.ok) return 1;

    // CreateProcessA may write into the command line, so it gets its own copy.
    std::string command = launch.command_line;
    command.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // A bare program name is looked up by the loader along the usual path;
    // its first word in the command line is quoted when it holds blanks, so
    // the loader has nothing to guess.
    const char* application =
        needs_search(launch.application) ? nullptr : launch.application.c_str();
    if (!CreateProcessA(application, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return 1;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

}  // namespace platform

// GETDPLOTLOCATIONQ: four key opens, one read of the default value into 256
// bytes offering 255, the keys closed last-opened first.
#include "output/plotter.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/platform.hpp"

namespace bondprofile {

int GETDPLOTLOCATIONQ(Line& command, int length) {
    command.fill(' ');
    const char* path[4] = {"DPLOT", "shell", "open", "command"};
    platform::reg_key keys[4] = {};
    int opened = 0;
    platform::reg_key parent = platform::HKEY_CLASSES_ROOT_KEY;
    for (const char* subkey : path) {
        platform::reg_key key = 0;
        if (platform::reg_open_key(parent, subkey, 0, platform::KEY_READ_ACCESS, &key) !=
            platform::REG_OK)
            break;
        keys[opened++] = key;
        parent = key;
    }

    int status = 1;
    if (opened == 4) {
        unsigned char buffer[256];
        std::memset(buffer, ' ', 255);
        buffer[255] = '\0';
        std::uint32_t size = 255;
        if (platform::reg_query_default(keys[3], buffer, &size) == platform::REG_OK &&
            size <= 255) {
            // The value may come without its terminator when it fills the
            // bytes offered; the text ends at the first zero byte or there.
            std::size_t n = 0;
            const std::size_t limit = std::min<std::size_t>(size, static_cast<std::size_t>(length));
            while (n < limit && buffer[n] != '\0') ++n;
            std::memcpy(command.data(), buffer, n);
            status = 0;
        }
    }
    while (opened > 0) platform::reg_close_key(keys[--opened]);
    return status;
}

void start_plotter(const Line& command, const char* argument) {
    const std::string program(trim_right(view(command)));
    if (program.empty()) return;
    platform::start_program(program.c_str(), argument);
}

}  // namespace bondprofile

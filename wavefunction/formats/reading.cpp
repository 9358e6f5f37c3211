// The readers' shared helpers.
#include "wavefunction/formats/reading.hpp"

#include <cstdio>

namespace wfn {

std::string number_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", v);
    return buf;
}

std::string join(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    // The separator goes in only once out holds text, so a leading empty item adds none: {"", "a"}
    // joined by ", " gives "a".
    for (const std::string& s : items) out += (out.empty() ? "" : separator) + s;
    return out;
}

}  // namespace wfn

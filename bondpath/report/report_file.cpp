// bondpath's files (the report, and the tables and reports of --all), each through the one
// atomic writer of both programs.
#include "bondpath/report/report_file.hpp"

#include <stdexcept>
#include <string>
#include <system_error>

#include "files/atomic_file.hpp"

namespace bondpath {

namespace fs = std::filesystem;

void write_atomically(const fs::path& path, const std::function<void(const ReportSink&)>& fill) {
    files::AtomicFile file;
    std::error_code error;
    if (!file.open(path, error)) throw std::runtime_error("cannot create " + file.part().string());
    bool write_failed = false;
    // A fill that throws leaves through the file's destructor, which removes the .part.
    fill([&](std::string_view chunk) {
        if (!write_failed && !file.write(chunk, error)) write_failed = true;
    });
    if (write_failed) {
        file.abandon();
        throw std::runtime_error("cannot write " + path.string());
    }
    bool renaming = false;
    if (!file.commit(error, renaming)) {
        if (!renaming) throw std::runtime_error("cannot write " + path.string());
        throw std::runtime_error("cannot replace " + path.string() + ": " + error.message());
    }
}

}  // namespace bondpath

// OutFile: the atomic file underneath, with every result looked at.
#include "host/out_file.hpp"

#include <filesystem>
#include <system_error>

#include "host/host.hpp"
#include "platform/platform.hpp"

namespace bondprofile {

namespace {
constexpr std::size_t block_size = 1 << 16;
}  // namespace

OutFile::~OutFile() = default;

bool OutFile::open(const char* name) {
    name_ = name;
    std::error_code ignored;
    if (std::filesystem::is_directory(name, ignored)) {
        error_ = std::make_error_code(std::errc::is_a_directory);
        return false;
    }
    if (!file_.open(name, error_)) return false;
    buffer_.reserve(2 * block_size);
    return true;
}

void OutFile::open_or_report(const char* name) {
    if (!open(name)) fail("Cannot create", error_);
}

void OutFile::write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= block_size) flush_buffer();
}

void OutFile::flush_buffer() {
    if (buffer_.empty()) return;
    std::error_code error;
    if (!file_.write(buffer_, error)) fail("Cannot write", error);
    buffer_.clear();
}

void OutFile::write_line(std::string_view text) {
    write(text);
    write(platform::line_end());
}

void OutFile::close() {
    if (!file_.is_open()) return;
    flush_buffer();
    std::error_code error;
    bool renaming = false;
    if (!file_.commit(error, renaming)) fail(renaming ? "Cannot replace" : "Cannot write", error);
}

void OutFile::fail(const char* action, const std::error_code& error) {
    file_.abandon();
    const std::string reason = error ? error.message() : "input/output error";
    report_io_error(action, name_, reason);
}

}  // namespace bondprofile

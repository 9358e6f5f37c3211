// OutFile: stdio underneath, with every result looked at.
#include "host/out_file.hpp"

#include <cerrno>
#include <cstring>

#include "host/host.hpp"
#include "platform/platform.hpp"

namespace bondprofile {

namespace {
constexpr std::size_t block_size = 1 << 16;
}  // namespace

OutFile::~OutFile() {
    if (file_ != nullptr) std::fclose(file_);
}

bool OutFile::open(const char* name) {
    name_ = name;
    errno = 0;
    file_ = std::fopen(name, "wb");
    if (file_ == nullptr) {
        error_ = errno;
        return false;
    }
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
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
        fail("Cannot write", errno);
    buffer_.clear();
}

void OutFile::write_line(std::string_view text) {
    write(text);
    write(platform::line_end());
}

void OutFile::close() {
    if (file_ == nullptr) return;
    flush_buffer();
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    const bool flushed = std::fflush(file) == 0;
    const int flush_error = errno;
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    if (!flushed) fail("Cannot write", flush_error);
    if (!closed) fail("Cannot close", errno);
}

void OutFile::fail(const char* action, int error) {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    const char* reason = error != 0 ? std::strerror(error) : "input/output error";
    report_io_error(action, name_, reason);
}

}  // namespace bondprofile

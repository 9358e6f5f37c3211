// OutFile: stdio underneath, with every result looked at.
#include "host/out_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/host.hpp"
#include "platform/platform.hpp"

namespace {
constexpr std::size_t block_size = 1 << 16;

// The owners' FILE* members, so that closing here also clears them there.
std::vector<std::FILE**>& open_files() {
    static std::vector<std::FILE**> files;
    return files;
}
}  // namespace

void remember_open_file(std::FILE** owner) { open_files().push_back(owner); }

void forget_open_file(std::FILE** owner) {
    auto& files = open_files();
    files.erase(std::remove(files.begin(), files.end(), owner), files.end());
}

OutFile::~OutFile() {
    if (file_ != nullptr) {
        forget_open_file(&file_);
        std::fclose(file_);
    }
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
    remember_open_file(&file_);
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
    flush_buffer();
    std::FILE* file = file_;
    file_ = nullptr;
    forget_open_file(&file_);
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
        forget_open_file(&file_);
        std::fclose(file_);
        file_ = nullptr;
    }
    const char* reason = error != 0 ? std::strerror(error) : "input/output error";
    report_io_error(action, name_, reason);
}

void close_all_open_files() {
    auto& files = open_files();
    for (std::FILE** owner : files) {
        if (*owner != nullptr) std::fclose(*owner);
        *owner = nullptr;
    }
    files.clear();
}

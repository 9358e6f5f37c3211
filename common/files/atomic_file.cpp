// AtomicFile: stdio for the bytes, std::filesystem for the rename (which replaces an
// existing file on Windows too).
#include "files/atomic_file.hpp"

#include <cerrno>

namespace files {

namespace {

std::error_code last_error() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

}  // namespace

AtomicFile::~AtomicFile() { abandon(); }

bool AtomicFile::open(const std::filesystem::path& name, std::error_code& error) {
    abandon();
    name_ = name;
    part_ = name;
    part_ += ".part";
    errno = 0;
    file_ = std::fopen(part_.string().c_str(), "wb");
    if (file_ == nullptr) {
        error = last_error();
        return false;
    }
    return true;
}

bool AtomicFile::write(std::string_view bytes, std::error_code& error) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) return true;
    error = last_error();
    return false;
}

bool AtomicFile::commit(std::error_code& error, bool& renaming) {
    renaming = false;
    std::FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    const bool flushed = std::fflush(file) == 0;
    const std::error_code flush_error = last_error();
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    if (!flushed || !closed) {
        error = !flushed ? flush_error : last_error();
        std::error_code ignored;
        std::filesystem::remove(part_, ignored);
        return false;
    }
    renaming = true;
    std::filesystem::rename(part_, name_, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(part_, ignored);
        return false;
    }
    return true;
}

void AtomicFile::abandon() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ignored;
    std::filesystem::remove(part_, ignored);
}

}  // namespace files

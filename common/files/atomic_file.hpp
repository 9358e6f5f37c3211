// The one way both programs write a file: complete or not at all. The bytes go to
// NAME.part beside NAME, which is renamed over NAME only once every byte is written and
// the file closed; a file given up, or dropped before that, takes its .part with it. So a
// run that fails half-way never leaves a half-written file, and a file from an earlier run
// is either replaced whole or left as it was.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace files {

class AtomicFile {
  public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();  // gives up a file not yet committed

    // Creates NAME.part (replacing one left by a crash). false, with the reason, when it
    // cannot be created.
    bool open(const std::filesystem::path& name, std::error_code& error);
    // Appends bytes; false, with the reason, when they cannot all be written.
    bool write(std::string_view bytes, std::error_code& error);
    // Flushes and closes NAME.part, then renames it over NAME. On failure the .part is
    // removed and `renaming` says whether the bytes were all written (the rename failed)
    // or not.
    bool commit(std::error_code& error, bool& renaming);
    // Closes and removes NAME.part; nothing happens to NAME.
    void abandon();

    bool is_open() const { return file_ != nullptr; }
    const std::filesystem::path& part() const { return part_; }

  private:
    std::FILE* file_ = nullptr;
    std::filesystem::path name_, part_;
};

}  // namespace files

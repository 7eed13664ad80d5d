#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace viza {

// A file the game writes outside its profile at the user's request (a recording, a screenshot).
// It only ever becomes a regular file at a path that held a regular file or nothing: a folder,
// device, FIFO, socket or symbolic link there is refused before anything is written, so that
// `--record /dev/null` or a FIFO is never replaced. The bytes go to PATH.part beside it, which
// replaces PATH only at `commit`; every failure (and a destruction before `commit`) removes the
// .part again, so that only a process killed outright leaves one.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { abandon(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // "" when `file` may be written, else why not ("... is a folder, not a file").
    static std::string refusal(const std::filesystem::path& file);

    // Opens PATH.part for writing. False, with the reason in `error`, when `file` or its .part
    // is refused or cannot be created.
    bool open(const std::filesystem::path& file, std::string& error);
    bool is_open() const { return out_ != nullptr; }

    // The open stream, for writers that want a FILE* (libpng). Null when not open.
    std::FILE* stream() const { return out_; }
    void write(std::string_view bytes);

    // Closes the .part and puts it in place of PATH (checked again: it may have changed during
    // the run). False, with the reason, when a write failed or the rename did; the .part is gone
    // either way.
    bool commit(std::string& error);

    // Closes and removes the .part, if open. Nothing at PATH is touched.
    void abandon();

    const std::filesystem::path& path() const { return file_; }
    const std::filesystem::path& part() const { return part_; }

private:
    std::filesystem::path file_, part_;
    std::FILE* out_ = nullptr;
};

}  // namespace viza

#include "app/run/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace viza {

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

}  // namespace

std::string OutputFile::refusal(const std::filesystem::path& file) {
    if (file.empty()) {
        return "no file name given";
    }
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            return "";
        }
        return file.string() + ": " + std::strerror(errno);
    }
    if (S_ISREG(st.st_mode)) {
        return "";
    }
    return file.string() + " is " + kind_of(st.st_mode) + ", not a file";
}

bool OutputFile::open(const std::filesystem::path& file, std::string& error) {
    abandon();
    const std::filesystem::path part = file.string() + ".part";
    if (error = refusal(file); !error.empty()) {
        return false;
    }
    if (error = refusal(part); !error.empty()) {
        return false;
    }
    // O_NOFOLLOW and O_NONBLOCK: a link or FIFO put there since the check neither redirects the
    // write nor blocks the game; fstat then makes sure a regular file was opened.
    const int fd = ::open(part.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + part.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = part.string() + " is not a regular file";
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    out_ = ::fdopen(fd, "wb");
    if (!out_) {
        ::close(fd);
        error = "cannot write " + part.string() + ": " + std::strerror(errno);
        return false;
    }
    file_ = file;
    part_ = part;
    return true;
}

void OutputFile::write(std::string_view bytes) {
    if (out_ && !bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), out_);
    }
}

bool OutputFile::commit(std::string& error) {
    if (!out_) {
        error = "nothing was written";
        return false;
    }
    const bool written = std::ferror(out_) == 0 && std::fflush(out_) == 0;
    const bool closed = std::fclose(out_) == 0;
    out_ = nullptr;
    error.clear();
    if (!written || !closed) {
        error = "cannot write " + part_.string();
    } else if (error = refusal(file_); error.empty()) {
        std::error_code ec;
        std::filesystem::rename(part_, file_, ec);
        if (ec) {
            error = "cannot put " + file_.string() + " in place: " + ec.message();
        }
    }
    if (!error.empty()) {
        std::error_code ec;
        std::filesystem::remove(part_, ec);
        return false;
    }
    return true;
}

void OutputFile::abandon() {
    if (!out_) {
        return;
    }
    std::fclose(out_);
    out_ = nullptr;
    std::error_code ec;
    std::filesystem::remove(part_, ec);
}

}  // namespace viza

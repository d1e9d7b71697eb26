/*
 * Reads and atomically replaces parameter files with POSIX calls. Reading opens without blocking,
 * uses fstat to refuse anything but a regular file within the size cap, and then reads to the end.
 * Replacing first resolves a symbolic link and checks that the target is a regular file or absent.
 * It then writes a uniquely named temporary file in the same directory, copies the old permission
 * bits, flushes, closes, renames it over the target and flushes the directory. FileDescriptor
 * closes the descriptor on every early return.
 */
#include "sensors/records/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports whether the close succeeded.
    bool close() {
        const int fd = fd_;
        // fd_ is cleared before closing, so the destructor never closes again, even when this
        // close fails.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // write may take fewer bytes than asked. The loop goes on with the rest and retries after
        // a signal interruption.
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A new, exclusively created file beside target: ".<name>.<random>.tmp".
std::optional<std::filesystem::path> CreateTemporaryBeside(const std::filesystem::path& target,
                                                           int& fd) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path temporary = target;
        temporary.replace_filename("." + target.filename().string() + "." +
                                   std::to_string(random() % 1000000000) + ".tmp");
        // O_EXCL never reuses an existing file. A name clash (EEXIST) draws another number, up to
        // 16 tries, and any other error gives up at once. The mode 0666 is reduced by the umask.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return temporary;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

void SyncDirectory(const std::filesystem::path& directory) {
    FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Flushing the directory makes the rename itself reach the disk. A failure here is ignored
    // because the file is already in place.
    if (fd.valid()) ::fsync(fd.get());
}

}  // namespace

FileContents ReadWholeFile(const std::string& path) {
    // Not blocking: opening a FIFO would otherwise wait for a writer; it is refused below.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        return {errno == ENOENT ? FileReadStatus::Missing : FileReadStatus::Failed, {}};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > kMaxParameterFileSize) {
        return {FileReadStatus::Failed, {}};
    }
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return {FileReadStatus::Failed, {}};
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (bytes.size() > kMaxParameterFileSize) return {FileReadStatus::Failed, {}};
    }
    return {FileReadStatus::Read, std::move(bytes)};
}

bool ReplaceFile(const std::string& path, std::string_view contents) {
    std::error_code error;
    std::filesystem::path target(path);
    if (std::filesystem::is_symlink(target, error)) {
        // canonical resolves the whole chain of links. It also requires the final file to exist,
        // so a dangling link makes the call fail.
        target = std::filesystem::canonical(target, error);
        if (error) return false;
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && !S_ISREG(existing.st_mode)) return false;

    int rawFd = -1;
    const auto temporary = CreateTemporaryBeside(target, rawFd);
    if (!temporary) return false;
    FileDescriptor fd(rawFd);
    // The steps short-circuit in order. The rename runs only after the contents are flushed and
    // the descriptor is closed, so no reader ever sees a partial file. Masking with 07777 keeps
    // the setuid, setgid and sticky bits along with the permissions.
    const bool written = (!exists || ::fchmod(fd.get(), existing.st_mode & 07777) == 0) &&
                         WriteAll(fd.get(), contents) && ::fsync(fd.get()) == 0 && fd.close() &&
                         ::rename(temporary->c_str(), target.c_str()) == 0;
    if (!written) {
        ::unlink(temporary->c_str());
        return false;
    }
    // A bare file name has an empty parent path, so the current directory is flushed instead.
    SyncDirectory(target.parent_path().empty() ? "." : target.parent_path());
    return true;
}

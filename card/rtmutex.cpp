#include "card/rtmutex.h"

#include <fcntl.h>
#include <openssl/sha.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace Token {

namespace {

constexpr char kLockNamePrefix[] = "{0AA3A046-78FE-419d-B81A-F83FBA8BE21A} Token Mutex_";
constexpr char kLockDirectory[] = "/run/lock/";
constexpr unsigned long kInfinite = 0xFFFFFFFFUL;
constexpr std::size_t kMaxFileName = 200;
constexpr std::size_t kHashHexLength = std::size_t{2} * SHA256_DIGEST_LENGTH;
constexpr auto kPollInterval = std::chrono::milliseconds(2);

// SHA-256 of a byte string, used to shorten over-long lock file names without collisions.
std::array<unsigned char, SHA256_DIGEST_LENGTH> sha256(const std::string& data) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data());
    return digest;
}

constexpr char kHex[] = "0123456789ABCDEF";

bool keptAsIs(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// Every byte outside [A-Za-z0-9._-] becomes %XX, so the mapping is reversible and the result
// holds no '/'. The name starts with the encoded '{' of the prefix, so it is never "." or "..".
// Names too long for one path component keep their head and end in '~' and the SHA-256 of the
// whole lock name; '~' never appears in a short name, so the two kinds cannot meet.
std::string fileNameFor(const std::string& lockName) {
    std::string name;
    for (unsigned char c : lockName) {
        if (keptAsIs(c)) {
            name.push_back(static_cast<char>(c));
        } else {
            name.push_back('%');
            name.push_back(kHex[c >> 4]);
            name.push_back(kHex[c & 0x0F]);
        }
    }
    if (name.size() <= kMaxFileName) return name;
    name.resize(kMaxFileName - kHashHexLength - 1);
    name.push_back('~');
    for (unsigned char b : sha256(lockName)) {
        name.push_back(kHex[b >> 4]);
        name.push_back(kHex[b & 0x0F]);
    }
    return name;
}

// Opens the lock file without following links and without O_CREAT on an existing file (a
// sticky directory may refuse that for another user's file). A new file is made readable and
// writable for everybody regardless of the umask, so every user's programs share it.
int openLockFile(const std::string& path) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(path.c_str(), kFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
            if (fd >= 0) ::fchmod(fd, 0666);
        }
        if (fd < 0) {
            if (errno == ENOENT || errno == EEXIST) continue;  // raced with another program
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    return -1;
}

int tryLock(int fd, int operation) {
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

}  // namespace

std::string lockNameFor(const std::string& readerSystemName) {
    return kLockNamePrefix + readerSystemName;
}

std::string lockFilePathFor(const std::string& readerSystemName) {
    return kLockDirectory + fileNameFor(lockNameFor(readerSystemName));
}

RtMutex::RtMutex() = default;

RtMutex::~RtMutex() {
    if (isOpen()) close();
}

bool RtMutex::open(const char* readerSystemName) {
    if (isOpen()) close();
    if (readerSystemName == nullptr) return false;
    fd_ = openLockFile(lockFilePathFor(readerSystemName));
    return isOpen();
}

bool RtMutex::close() {
    if (!isOpen()) return false;
    // Closing the descriptor also drops a hold on the lock; Linux frees the descriptor even
    // when close reports an error, so the handle is gone either way.
    ::close(fd_);
    fd_ = -1;
    depth_ = 0;
    return true;
}

bool RtMutex::wait(unsigned long timeoutMs) {
    if (!isOpen()) return false;
    if (depth_ > 0) {
        ++depth_;
        return true;
    }
    if (timeoutMs == kInfinite) {
        if (tryLock(fd_, LOCK_EX) != 0) return false;
        depth_ = 1;
        return true;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (tryLock(fd_, LOCK_EX | LOCK_NB) == 0) {
            depth_ = 1;
            return true;
        }
        if (errno != EWOULDBLOCK) return false;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(kPollInterval, deadline - now));
    }
}

bool RtMutex::release() {
    if (!isOpen() || depth_ == 0) return false;
    if (depth_ > 1) {
        --depth_;
        return true;
    }
    if (tryLock(fd_, LOCK_UN) != 0) return false;
    depth_ = 0;
    return true;
}

bool RtMutex::isOpen() const {
    return fd_ >= 0;
}

}  // namespace Token

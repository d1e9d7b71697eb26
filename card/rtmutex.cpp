#include "card/rtmutex.h"

#include <fcntl.h>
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
constexpr std::size_t kHashHexLength = 64;
constexpr auto kPollInterval = std::chrono::milliseconds(2);

// SHA-256 of a byte string, used to shorten over-long lock file names without collisions.
class Sha256 {
  public:
    static std::array<std::uint8_t, 32> digest(const std::string& data) {
        Sha256 h;
        std::string msg = data;
        const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
        msg.push_back(static_cast<char>(0x80));
        while (msg.size() % 64 != 56) msg.push_back('\0');
        for (int i = 7; i >= 0; --i) msg.push_back(static_cast<char>(bits >> (8 * i)));
        for (std::size_t off = 0; off < msg.size(); off += 64) h.block(msg.data() + off);
        std::array<std::uint8_t, 32> out{};
        for (std::size_t i = 0; i < 32; ++i) {
            out[i] = static_cast<std::uint8_t>(h.state_[i / 4] >> (24 - 8 * (i % 4)));
        }
        return out;
    }

  private:
    static std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

    void block(const char* p) {
        static constexpr std::uint32_t k[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
            0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
            0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
            0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
            0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
            0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
            0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
            0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
            0xc67178f2};
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            w[i] = 0;
            for (int j = 0; j < 4; ++j)
                w[i] = (w[i] << 8) | static_cast<std::uint8_t>(p[4 * i + j]);
        }
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t v[8];
        for (int i = 0; i < 8; ++i) v[i] = state_[i];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
            const std::uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const std::uint32_t t1 = v[7] + s1 + ch + k[i] + w[i];
            const std::uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
            const std::uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            for (int j = 7; j > 0; --j) v[j] = v[j - 1];
            v[4] += t1;
            v[0] = t1 + s0 + maj;
        }
        for (int i = 0; i < 8; ++i) state_[i] += v[i];
    }

    std::uint32_t state_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
};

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
    for (std::uint8_t b : Sha256::digest(lockName)) {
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

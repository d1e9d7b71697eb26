#pragma once

#include <string>

namespace Token {

// The lock name of a reader: the shared prefix followed by the reader's system name.
std::string lockNameFor(const std::string& readerSystemName);
// The file in /run/lock that carries the lock of a reader. Its name is made from the lock
// name: one path component, only [A-Za-z0-9._%~-], never "." or "..", at most 200 bytes,
// and different for every reader name (a long name keeps a prefix and a SHA-256 tail).
std::string lockFilePathFor(const std::string& readerSystemName);

// System-wide named lock for one reader, shared by every program that uses the same naming.
// Recursive for its holder; a holder that dies without releasing leaves the lock free.
class RtMutex {
  public:
    RtMutex();
    ~RtMutex();

    RtMutex(const RtMutex&) = delete;
    RtMutex& operator=(const RtMutex&) = delete;

    // Opens the lock of the reader with this system name; closes an open one first.
    // Returns true when the lock is usable.
    bool open(const char* readerSystemName);
    // Gives up the lock (and any hold on it); true when the handle is gone.
    bool close();
    // Waits at most timeoutMs (0xFFFFFFFF waits forever); true when acquired.
    // Nested waits by the holder succeed at once and are counted.
    bool wait(unsigned long timeoutMs);
    // Gives back one level; others can take the lock after the outermost release.
    // Returns false when the lock is not held.
    bool release();
    bool isOpen() const;

  private:
    int fd_ = -1;
    unsigned long depth_ = 0;
};

}  // namespace Token

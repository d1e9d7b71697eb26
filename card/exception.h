#pragma once

namespace Token {

// Base of the failures the card layer raises; everything else is reported by return codes.
class Exception {
  public:
    virtual ~Exception() = default;
};

// An answer from the token cannot be parsed (for example a malformed file description).
class BadBuffer : public Exception {};

// Memory ran out while building a name or a reader list.
class BadAlloc : public Exception {};

}  // namespace Token

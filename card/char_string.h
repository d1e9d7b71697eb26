#pragma once

#include <cstddef>

namespace Token {

// Owned byte buffer that builds NUL-terminated names and multi-strings (names each ended by
// a NUL, the whole list ended by an empty name). length() counts every stored byte,
// terminators included. Running out of memory raises Token::BadAlloc and keeps the old bytes.
class CharString {
  public:
    CharString() = default;
    // Stores the text and its NUL.
    explicit CharString(const char* text);
    ~CharString();

    CharString(const CharString&) = delete;
    CharString& operator=(const CharString&) = delete;

    // Replaces the contents with exactly these n bytes.
    void assign(const char* bytes, std::size_t n);
    // Stores the text with its NUL after the bytes held so far.
    void append(const char* text);

    const char* data() const { return data_; }
    std::size_t length() const { return length_; }
    // Hands the buffer (allocated with new[]) to the caller and leaves this string empty.
    char* release();

  private:
    void grow(std::size_t newLength);

    char* data_ = nullptr;
    std::size_t length_ = 0;
};

}  // namespace Token

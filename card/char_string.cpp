/*
 * Owns one new[] buffer. grow and assign build the new buffer fully before deleting the old one,
 * so a BadAlloc leaves data_ and length_ as they were.
 */
#include "card/char_string.h"

#include <cstring>
#include <new>

#include "card/exception.h"

namespace Token {

CharString::CharString(const char* text) {
    append(text);
}

CharString::~CharString() {
    delete[] data_;
}

void CharString::grow(std::size_t newLength) {
    // At least one byte is allocated, so a zero length still gives a real buffer. grow copies the
    // old bytes but leaves length_ for append to update.
    char* bigger = new (std::nothrow) char[newLength == 0 ? 1 : newLength];
    if (bigger == nullptr) throw BadAlloc();
    if (length_ > 0) std::memcpy(bigger, data_, length_);
    delete[] data_;
    data_ = bigger;
}

void CharString::assign(const char* bytes, std::size_t n) {
    char* fresh = new (std::nothrow) char[n == 0 ? 1 : n];
    if (fresh == nullptr) throw BadAlloc();
    if (n > 0) std::memcpy(fresh, bytes, n);
    delete[] data_;
    data_ = fresh;
    length_ = n;
}

void CharString::append(const char* text) {
    const std::size_t n = std::strlen(text) + 1;
    grow(length_ + n);
    std::memcpy(data_ + length_, text, n);
    length_ += n;
}

char* CharString::release() {
    char* p = data_;
    data_ = nullptr;
    length_ = 0;
    return p;
}

}  // namespace Token

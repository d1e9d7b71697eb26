#pragma once

#include <PCSC/winscard.h>

#include "card/contextable.h"

namespace Token {

template <typename T>
class AutoAllocPtr;

// Owns a buffer that PC/SC allocated for the caller (length argument SCARD_AUTOALLOCATE) and
// frees it with SCardFreeMemory. length() is the buffer's length in characters, the PC/SC code
// of the call that should have filled it when that call failed, or -1 when empty.
template <>
class AutoAllocPtr<char*> : public Contextable {
  public:
    explicit AutoAllocPtr(SCARDCONTEXT context) : Contextable(context) {}
    ~AutoAllocPtr() override { reset(); }

    AutoAllocPtr(const AutoAllocPtr&) = delete;
    AutoAllocPtr& operator=(const AutoAllocPtr&) = delete;
    AutoAllocPtr(AutoAllocPtr&& other) noexcept : Contextable(other.getContext()) {
        takeFrom(other);
    }
    AutoAllocPtr& operator=(AutoAllocPtr&& other) noexcept {
        if (this != &other) {
            reset();
            setContext(other.getContext());
            takeFrom(other);
        }
        return *this;
    }

    // Where an SCARD_AUTOALLOCATE call stores the buffer's address; use only on an empty holder.
    char** slot() { return &pointer_; }
    char* get() const { return pointer_; }
    LONG length() const { return length_; }
    void setLength(LONG length) { length_ = length; }

    // Forgets the buffer without freeing it and returns it.
    char* release() {
        char* p = pointer_;
        pointer_ = nullptr;
        length_ = -1;
        return p;
    }

  private:
    void reset() {
        if (pointer_ != nullptr) SCardFreeMemory(getContext(), pointer_);
        pointer_ = nullptr;
        length_ = -1;
    }
    void takeFrom(AutoAllocPtr& other) {
        LONG length = other.length_;
        pointer_ = other.release();
        length_ = length;
    }

    char* pointer_ = nullptr;
    LONG length_ = -1;
};

}  // namespace Token

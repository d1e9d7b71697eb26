#pragma once

#include <PCSC/winscard.h>

namespace Token {

// Holder of a PC/SC context handle (0 = none). Only Token::Context owns and releases it;
// every other holder keeps a copy and relies on the Context outliving it.
class Contextable {
  public:
    explicit Contextable(SCARDCONTEXT context = 0) : context_(context) {}
    virtual ~Contextable() = default;

    SCARDCONTEXT getContext() const { return context_; }
    void setContext(SCARDCONTEXT context) { context_ = context; }

  private:
    SCARDCONTEXT context_;
};

}  // namespace Token

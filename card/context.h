#pragma once

#include <PCSC/winscard.h>

#include "card/contextable.h"

namespace Token {

// The PC/SC resource-manager context. The only owner of the handle: released on destruction.
class Context : public Contextable {
  public:
    Context() = default;
    ~Context() override;

    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // SCardEstablishContext(scope); stores the handle on success. Returns the PC/SC code.
    LONG establish(DWORD scope);
    // SCardReleaseContext; clears the handle on success. Returns the PC/SC code.
    LONG release();
};

}  // namespace Token

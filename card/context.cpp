/*
 * Establishes and releases the PC/SC context. The stored handle changes only when the call
 * succeeds, and destruction releases only a nonzero handle.
 */
#include "card/context.h"

namespace Token {

Context::~Context() {
    if (getContext() != 0) release();
}

LONG Context::establish(DWORD scope) {
    SCARDCONTEXT handle = 0;
    const LONG rc = SCardEstablishContext(scope, nullptr, nullptr, &handle);
    if (rc == SCARD_S_SUCCESS) setContext(handle);
    return rc;
}

LONG Context::release() {
    const LONG rc = SCardReleaseContext(getContext());
    if (rc == SCARD_S_SUCCESS) setContext(0);
    return rc;
}

}  // namespace Token

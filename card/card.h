#pragma once

#include <PCSC/winscard.h>

#include <string>

#include "card/char_string.h"
#include "card/contextable.h"
#include "card/rtmutex.h"

namespace Token {

// One connection to the token in one reader. Every call returns the PC/SC code unchanged
// (0 = success) and never raises, except Token::BadAlloc when memory runs out.
class Card : public Contextable {
  public:
    explicit Card(SCARDCONTEXT context) : Contextable(context) {}
    // Disconnects with SCARD_LEAVE_CARD when connected, then closes the reader's lock.
    ~Card() override;

    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;

    // Takes the reader's system-wide lock before connecting to it, waiting at most timeoutMs.
    // A shared connect waits for as long as another connection holds a transaction on the
    // reader, so a caller whose wait must end takes the lock first: the connect to the same
    // reader keeps it, and the next lock() only begins the transaction. Returns 0, or
    // SCARD_E_TIMEOUT when the lock was not obtained. A reader whose lock cannot be opened
    // gives 0: the transaction alone then excludes others.
    LONG lockReader(const char* reader, DWORD timeoutMs);

    // SCardConnect; on success remembers the active protocol and opens the reader's
    // system-wide lock (keeping one that lockReader took). activeProtocol may be null.
    LONG connect(const char* reader, DWORD shareMode, DWORD preferredProtocols,
                 DWORD* activeProtocol = nullptr);
    // SCardDisconnect; on success forgets the handle and closes the lock.
    LONG disconnect(DWORD disposition);
    LONG beginTransaction();
    LONG endTransaction(DWORD disposition);

    // Exclusive use of the token across processes: the reader's lock (at most timeoutMs;
    // INFINITE waits without limit), then the PC/SC transaction. Nests: only the outermost
    // lock takes them, only the matching outermost unlock gives them back. Returns 0,
    // SCARD_E_TIMEOUT when the reader's lock was not obtained, or the code of
    // SCardBeginTransaction (the reader's lock is then given back).
    LONG lock(DWORD timeoutMs);
    // Gives back one level of lock; at the outermost level ends the transaction with this
    // disposition and releases the reader's lock. Without a held lock it does nothing.
    // Always returns 0.
    LONG unlock(DWORD disposition);

    // SCardStatus on this connection with the caller's arguments.
    LONG status(char* readerName, DWORD* readerLength, DWORD* state, DWORD* protocol,
                unsigned char* atr, DWORD* atrLength);
    // The connection's protocol; asks SCardStatus only while it is not yet known (0).
    DWORD activeProtocol();
    // Sends one command. receiveLength is the capacity on entry and the number of bytes
    // received on return (0 after a failed exchange). An answer shorter than the two status
    // bytes is a failed exchange: SCARD_F_COMM_ERROR.
    LONG transmit(const unsigned char* send, DWORD sendLength, unsigned char* receive,
                  DWORD* receiveLength);
    // Reads the reader's system name (systemName true) or friendly name into out, NUL
    // included. On failure out is unchanged.
    LONG readerName(CharString& out, bool systemName);

    SCARDHANDLE handle() const { return card_; }
    // How many lock levels this connection holds.
    unsigned lockDepth() const { return lockDepth_; }

  private:
    void openLock(const char* reader);
    // Sends the login/logout signals held since the outermost lock, once.
    void letPostsGo();

    SCARDHANDLE card_ = 0;
    DWORD protocol_ = 0;
    RtMutex lock_;
    std::string lockedReader_;  // the reader whose lock is open
    unsigned lockDepth_ = 0;
    bool readerLockTaken_ = false;  // lockReader took the lock; the first lock() keeps it
    bool holdsPosts_ = false;       // the outermost lock holds the login/logout signals back
};

}  // namespace Token

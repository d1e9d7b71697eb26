#pragma once

// Plain pcsc-lite calls for the sandboxed tests: one context, one connection.

#include <winscard.h>

#include <string>

#include "emulator/types.h"

namespace emulator::test {

struct Exchange {
    LONG rc = SCARD_S_SUCCESS;
    Bytes answer;
};

class PcscConnection {
  public:
    PcscConnection();
    ~PcscConnection();
    PcscConnection(const PcscConnection&) = delete;
    PcscConnection& operator=(const PcscConnection&) = delete;

    LONG connect(const std::string& reader);
    Exchange transmit(const Bytes& command);
    Bytes atr();  // empty when SCardStatus fails
    void disconnect();

  private:
    SCARDCONTEXT context_ = 0;
    SCARDHANDLE card_ = 0;
    DWORD protocol_ = 0;
};

}  // namespace emulator::test

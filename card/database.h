#pragma once

#include <PCSC/winscard.h>

#include <cstdint>

#include "card/contextable.h"

namespace Token {

// Snapshot of the readers that hold a token, in PC/SC reader order (only the first 10
// readers are examined). A token's slot is its position in this list.
class Database : public Contextable {
  public:
    static constexpr DWORD kMaxReaders = 10;

    explicit Database(SCARDCONTEXT context) : Contextable(context) {}
    ~Database() override;

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Takes a new snapshot. No reader at all is success with no list; any other failure
    // leaves no list. Returns the PC/SC code.
    LONG refresh();
    // The reader name at position index, advancing index by one; null (index unchanged)
    // when there is no such entry.
    const char* nextReader(std::uint32_t& index) const;

  private:
    char* readers_ = nullptr;  // multi-string, new[]
};

}  // namespace Token

#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "card/apdu.h"

namespace cardtest {

// A SELECT whose exchange puts fixed answer bytes (data + status word) into its answer buffer
// instead of asking a token: feeds answer parsers without PC/SC.
class CannedSelect : public Token::SelectFileApdu {
  public:
    explicit CannedSelect(std::vector<std::uint8_t> answer)
        : Token::SelectFileApdu(Token::SelectParams{0x00, 0x04, 0, nullptr, 0}),
          canned_(std::move(answer)) {}

    LONG transmit(Token::Card&) override {
        const std::size_t n = std::min<std::size_t>(canned_.size(), answerBufferSize_);
        std::copy(canned_.begin(), canned_.begin() + n, answer_);
        answerLength_ = n;
        return SCARD_S_SUCCESS;
    }

  private:
    std::vector<std::uint8_t> canned_;
};

}  // namespace cardtest

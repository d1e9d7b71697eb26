#pragma once

#include <string>
#include <vector>

#include "card/card_types.h"

namespace Token {

// Reads a card-type file. Each line names one ATR of a card type:
//
//   ATR [/ MASK] NAME      # comment
//
// ATR and MASK are hex bytes (blanks allowed between digits), MASK as long as the ATR (without
// one the ATR is compared exactly); NAME is the last word of the line, is not made of hex
// digits only and holds no '/'; '#' starts a comment, blank lines are skipped. A malformed line is
// skipped with one "ERROR: " line naming the file and the line. A missing file gives no entries; a
// file that cannot be read gives one "ERROR: " line naming it.
std::vector<CardType> readCardTypeFile(const std::string& path);

}  // namespace Token

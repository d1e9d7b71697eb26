#pragma once

// Sets chosen words of a sensor parameter record (85 little-endian 32-bit words) from text,
// so that virtual tokens can carry plausible parameters instead of zero records.

#include <string>

#include "emulator/types.h"

namespace emulator {

inline constexpr int kSensorWordCount = 85;
inline constexpr int kFirstFloatWord = 29;
inline constexpr int kLastFloatWord = 59;

// `words` is "N=V[,N=V...]": word N (0 to 84) takes V, a single-precision float for words 29
// to 59 (decimal point, exponent allowed) and a signed 32-bit decimal integer otherwise.
// Throws std::invalid_argument naming the bad entry; the record is left unchanged then.
void setSensorWords(Bytes& record, const std::string& words);

}  // namespace emulator

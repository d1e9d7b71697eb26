#pragma once

// The table of the fault sweep: every store operation, the token it starts from, what it
// must end in when the token is pulled out at a given command, and the token states it may
// leave behind.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "emulator/token_state.h"
#include "emulator/types.h"

namespace sweep {

using Journal = std::vector<emulator::JournalEntry>;

// Every case plugs its token into this reader, so it is token number 0.
inline constexpr int kReader = 0;
inline constexpr std::uint32_t kTokenId = 0x1A2B3C4D;

// What a run cut off at one command must end in: a failure with this code, or, when code is
// empty, this result.
struct Expectation {
    std::optional<std::int16_t> code;
    std::string value;
};

struct Operation {
    std::string name;  // letters and digits only: it names the test
    std::function<emulator::TokenState()> initial;
    // Runs the operation on token 0; its result in printable form. Raises rtError.
    std::function<std::string()> run;
    // The outcome when the token is pulled out at command k (1-based) of the clean run's
    // journal, the session's closing logout excluded (pulled there, the operation completes).
    std::function<Expectation(std::size_t k, const Journal& clean)> cutAt;
    // Empty when after is a state the operation may leave behind; else what is wrong with it.
    // completed: the operation returned its result.
    std::function<std::string(const emulator::TokenState& before, const emulator::TokenState& after,
                              bool completed)>
        leftBehind;
    // When set: how the user brings back into use a token the operation left half done. It
    // must complete after every cut and leave what leftBehind accepts of a completed run.
    std::function<std::string()> again = {};
};

// Names the case in test output.
void PrintTo(const Operation& op, std::ostream* out);

// The token list, ID, free memory and directory listings.
std::vector<Operation> propertyOperations();
// Directory creation, data file reading, writing and deletion.
std::vector<Operation> fileOperations();
// Formatting with the stored credentials and with a typed PIN.
std::vector<Operation> formatOperations();
// Reading and writing the token's name.
std::vector<Operation> nameOperations();

}  // namespace sweep

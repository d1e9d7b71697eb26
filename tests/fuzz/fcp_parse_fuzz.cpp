// Arbitrary answer bytes (data + status word) as the answer of a SELECT, parsed as a file
// description. A description that parses must survive being built again for CREATE FILE.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "card/card.h"
#include "card/file_info.h"
#include "tests/card/canned_select.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cardtest::CannedSelect select(std::vector<std::uint8_t>(data, data + size));
    Token::Card unconnected(0);
    select.transmit(unconnected);
    try {
        const Token::FileInfo info = Token::FileInfo::fromSelectAnswer(select);
        const auto encoded = info.encode();
        const Token::FileInfo again = Token::FileInfo::parse(encoded.data(), encoded.size());
        if (again.fileId != info.fileId || again.size != info.size ||
            again.descriptor[0] != info.descriptor[0] ||
            again.descriptor[1] != info.descriptor[1] ||
            again.rules.encode() != info.rules.encode()) {
            std::abort();
        }
    } catch (const Token::BadBuffer&) {
    }
    return 0;
}

#include "emulator/reader_names.h"

namespace emulator {

std::vector<std::string> ReaderNames(SCARDCONTEXT context) {
    DWORD length = 0;
    if (SCardListReaders(context, nullptr, nullptr, &length) != SCARD_S_SUCCESS) return {};
    std::string buffer(length, '\0');
    if (SCardListReaders(context, nullptr, buffer.data(), &length) != SCARD_S_SUCCESS) return {};
    std::vector<std::string> names;
    for (std::size_t start = 0; start < buffer.size() && buffer[start] != '\0';) {
        names.emplace_back(buffer.c_str() + start);
        start += names.back().size() + 1;
    }
    return names;
}

}  // namespace emulator

#include "app/companion/image_source.h"

#include <charconv>

#include "app/companion/backup_file.h"
#include "app/companion/token_reader.h"

std::optional<std::uint16_t> TokenNumberOf(const std::string& argument) {
    std::uint16_t number = 0;
    const char* end = argument.data() + argument.size();
    const auto [stop, error] = std::from_chars(argument.data(), end, number);
    if (argument.empty() || error != std::errc() || stop != end) return {};
    return number;
}

NamedImage LoadImage(const std::string& argument, ProgressLine& progress) {
    if (const std::optional<std::uint16_t> number = TokenNumberOf(argument)) {
        TokenRef token = TokenRef::resolve(*number);
        return {ReadTokenImage(token, progress), "token " + argument};
    }
    return {LoadBackupFile(argument), argument};
}

// zkv-tokenctl: prints what the token store sees on every token present: the entry of the
// token list, its free memory and its boards with their sensors. The view is printed after
// all sessions are done, so the store's progress lines on the same stream come before it.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "store/enumeration.h"
#include "store/files.h"
#include "store/session.h"

namespace {

// Directory entries of the root that are never boards: the token's own directories and the
// moisture-meter tables.
bool isBoard(FileId id) {
    return id != 0x0000 && id != 0x3F00 && id != 0x3FFF && id < 0xFFFE;
}

std::string describeToken(std::uint16_t slot, const std::string& entry) {
    std::string text = "[" + std::to_string(slot) + "] " + entry + "\n";
    try {
        text += "    свободно: " + std::to_string(ReadTokenFreeSpace(slot)) + " байт\n";
        for (FileId board : ListDirectory(FilePath{}, slot)) {
            if (!isBoard(board)) continue;
            text += "    плата " + std::to_string(board) + ":";
            for (FileId sensor : ListDirectory(FilePath{board}, slot)) {
                char id[8];
                std::snprintf(id, sizeof id, " %04X", sensor);
                text += id;
            }
            text += "\n";
        }
    } catch (const std::exception&) {
        text += "    ошибка работы с токеном\n";
    }
    return text;
}

}  // namespace

int main() {
    try {
        const std::vector<std::string> tokens = EnumerateTokens();
        std::string view = "Токены: " + std::to_string(tokens.size()) + "\n";
        for (std::size_t slot = 0; slot < tokens.size(); ++slot)
            view += describeToken(static_cast<std::uint16_t>(slot), tokens[slot]);
        std::fputs(view.c_str(), stdout);
        return 0;
    } catch (const std::exception&) {
        std::fputs("Токены: нет доступа к менеджеру ресурсов\n", stdout);
        return 1;
    }
}

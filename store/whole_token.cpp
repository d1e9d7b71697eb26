/*
 * Reads a whole token in one walk of its root directory. Each root directory that is a board is
 * entered and walked in turn, with its data files read while selected; other root entries are only
 * recorded. The walk steps from entry to entry with SELECT commands built from the previous
 * entry's ID. A step that lands on a directory enters it, so the walk selects the parent again
 * before the next step. The root is therefore current at the end, and ReadWholeToken tells the
 * session so.
 */
#include "store/whole_token.h"

#include "card/exception.h"
#include "card/file_info.h"
#include "store/administration.h"
#include "store/file_commands.h"

namespace {

using namespace file_commands;

// IsMoistureTable compares an ID against both entries.
constexpr FileId kMoistureTables[] = {0xFFFE, 0xFFFF};

Token::FileInfo describe(const Token::SelectFileApdu& step) {
    try {
        // The step's SELECT answer gives the entry's ID, kind and size.
        return Token::FileInfo::fromSelectAnswer(step);
    } catch (const Token::BadBuffer&) {
        // The walk cannot go on past an entry it cannot name.
        RaiseTokenError(failure::kReadFailed, 1);
    }
}

// Walks the current directory; visit gets each entry while the walk has it selected (a
// directory entered). The walk comes back to the listed directory after each directory.
template <typename Visit>
void walkCurrentDirectory(Token::Card& card, Visit visit) {
    // The walk ends when a step's SELECT fails, which ends the listing, or after kMaxFileSize
    // steps, which bounds the loop.
    auto step = firstEntry();
    for (std::size_t count = 0; count < kMaxFileSize && SendApdu(*step, card); ++count) {
        const Token::FileInfo entry = describe(*step);
        visit(entry);
        // A data file leaves the listed directory current; a directory was entered by the step, so
        // the parent is selected back or the walk raises.
        if (!entry.isDataFile() && !selectParent(card)) {
            RaiseTokenError(failure::kNoWorkingDirectory, 1);
        }
        // Each step is built from the previous entry's ID, so entries come in the token's order.
        step = entryAfter(entry.fileId);
    }
}

std::vector<std::uint8_t> readSelected(const Token::FileInfo& file, Token::Card& card) {
    // Sized from the size in the SELECT answer, then cut to the count actually read.
    std::vector<std::uint8_t> bytes(file.size);
    bytes.resize(readCurrentFile(bytes.data(), bytes.size(), card));
    return bytes;
}

TokenBoard readBoard(FileId number, Token::Card& card, std::size_t& filesRead,
                     const std::function<void(std::size_t)>& progress) {
    TokenBoard board{number, {}, {}};
    // The outer walk's step has already entered this board, so this walk lists the board. Nested
    // directories are entered by its steps and left again by its own selectParent, and are only
    // recorded.
    walkCurrentDirectory(card, [&](const Token::FileInfo& entry) {
        if (!entry.isDataFile()) {
            board.directories.push_back(entry.fileId);
            return;
        }
        board.files.push_back({entry.fileId, readSelected(entry, card)});
        // filesRead is shared across boards. For example, 3 files on the first board and 2 on the
        // second call progress with 1 to 5.
        if (progress) progress(++filesRead);
    });
    return board;
}

}  // namespace

bool IsBoardNumber(FileId id) {
    // FilePath::kRootId, 0x0000, 0x3FFF and the moisture-table IDs are excluded; any other ID is a
    // board when it names a directory.
    return id != 0x0000 && id != FilePath::kRootId && id != 0x3FFF && !IsMoistureTable(id);
}

bool IsMoistureTable(FileId id) {
    return id == kMoistureTables[0] || id == kMoistureTables[1];
}

WholeToken ReadWholeToken(TokenSession& session, const std::function<void(std::size_t)>& progress) {
    Token::Card& card = session.card();
    WholeToken token;
    token.id = session.tokenId();
    token.freeMemory = ReadTokenFreeSpace(session);
    token.name = ReadStoredTokenName(session);

    // Through the session, so nothing is sent when the root is already current.
    session.selectDirectory(FilePath{});
    std::size_t filesRead = 0;
    walkCurrentDirectory(card, [&](const Token::FileInfo& entry) {
        // A data file, or a directory with an excluded ID, falls through to the other root
        // entries.
        if (!entry.isDataFile() && IsBoardNumber(entry.fileId)) {
            token.boards.push_back(readBoard(entry.fileId, card, filesRead, progress));
            return;
        }
        // The |= keeps the flag once any moisture table has been seen.
        token.moistureTables |= IsMoistureTable(entry.fileId);
        token.otherRootEntries.push_back(entry.fileId);
    });
    // Each directory step is followed by a selectParent, and data files do not change the
    // selection, so the root is current when the walk ends.
    session.enteredDirectory(FilePath{});
    return token;
}

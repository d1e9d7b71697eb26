/*
 * Carries out the token's directory and data-file operations as sequences of SELECT, CREATE,
 * DELETE, READ BINARY and UPDATE BINARY commands. Each public operation checks the path before any
 * session opens, then opens one session: no login for listing, a user login otherwise. It selects
 * from the root by path and sends the file commands. The session guard closes the session whether
 * the function returns or raises. The helpers share no state of their own; only the token's
 * current file and directory link them, so a SELECT must come first and decides what a later
 * delete, create, read or write acts on.
 */
#include "store/files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "card/apdu.h"
#include "card/card.h"
#include "card/context.h"
#include "store/failures.h"
#include "store/file_commands.h"
#include "store/progress_lines.h"
#include "store/session.h"

namespace {

using namespace file_commands;

// A token that keeps naming new entries cannot keep a listing going forever.
constexpr std::size_t kMaxListedEntries = 4096;

// FileIds travel low byte first.
void putFileId(std::uint8_t* out, FileId id) {
    // Example: the root's 0x3F00 goes out as 00 then 3F.
    out[0] = static_cast<std::uint8_t>(id & 0xFF);
    out[1] = static_cast<std::uint8_t>(id >> 8);
}

}  // namespace

namespace file_commands {

// A SELECT carries at most 255 data bytes, two per FileId.
constexpr std::size_t kMaxPathIds = 127;

// A minimum of 0 admits the root. Above 127 FileIds, 2 * count would no longer fit the one-byte
// length of a SELECT.
void requirePathLength(const FilePath& path, std::size_t minimum, const StoreFailure& failure) {
    if (path.count() < minimum || path.count() > kMaxPathIds) RaiseTokenError(failure);
}

std::unique_ptr<Token::SelectFileApdu> selectPath(const FilePath& path) {
    std::array<std::uint8_t, 2 * kMaxPathIds> bytes{};
    // The root has no FileIds below itself, so it is selected by its own FileId instead of as a
    // path from the root.
    if (path.count() == 0) {
        putFileId(bytes.data(), FilePath::kRootId);
        return std::make_unique<Token::SelectFileApdu>(
            Token::SelectParams{0x00, 0x04, 2, bytes.data(), 0});
    }
    // The loop relies on requirePathLength having capped the count at 127, so the pairs fit the
    // 254-byte array and the length byte.
    for (std::size_t i = 0; i < path.count(); ++i) putFileId(&bytes[2 * i], path.ids()[i]);
    return std::make_unique<Token::SelectFileApdu>(Token::SelectParams{
        0x08, 0x04, static_cast<std::uint8_t>(2 * path.count()), bytes.data(), 0});
}

// Selecting a data file leaves its directory current, so listing from there would list the
// file's neighbours instead of a directory.
bool namesDataFile(const Token::SelectFileApdu& selected) {
    try {
        return Token::FileInfo::fromSelectAnswer(selected).isDataFile();
    } catch (const Token::BadBuffer&) {
        return false;
    }
}

bool select(const FilePath& path, Token::Card& card) {
    return SendApdu(*selectPath(path), card);
}

std::size_t selectDataFile(const FilePath& path, Token::Card& card) {
    const auto selected = selectPath(path);
    // A refused SELECT means nothing is at the path.
    if (!SendApdu(*selected, card)) RaiseTokenError(failure::kDataFileNotFound);
    Token::FileInfo file;
    try {
        file = Token::FileInfo::fromSelectAnswer(*selected);
    } catch (const Token::BadBuffer&) {
        RaiseTokenError(failure::kReadFailed);
    }
    // Status 1 tells this case, where the SELECT succeeded but named a directory, from the refusal
    // above, which has status 0.
    if (!file.isDataFile()) RaiseTokenError(failure::kDataFileNotFound, 1);
    return file.size;
}

std::unique_ptr<Token::SelectFileApdu> firstEntry() {
    // With no data, the token starts at the current directory's first entry.
    return std::make_unique<Token::SelectFileApdu>(Token::SelectParams{0x00, 0x04, 0, nullptr, 0});
}

std::unique_ptr<Token::SelectFileApdu> entryAfter(FileId id) {
    std::uint8_t after[2];
    putFileId(after, id);
    return std::make_unique<Token::SelectFileApdu>(
        Token::SelectParams{0x00, 0x06, sizeof after, after, 0});
}

bool selectParent(Token::Card& card) {
    Token::SelectFileApdu parent(Token::SelectParams{0x03, 0x04, 0, nullptr, 0});
    return SendApdu(parent, card);
}

bool deleteSelected(Token::Card& card) {
    Token::DeleteFileApdu remove;
    return SendApdu(remove, card);
}

bool createDirectory(FileId id, Token::Card& card) {
    Token::CreateFileApdu create(Token::FileInfo(id, Token::AccessRules(kDirectoryProtection)));
    return SendApdu(create, card);
}

bool createDataFile(FileId id, std::size_t size, Token::Card& card) {
    Token::CreateFileApdu create(Token::FileInfo(id, Token::AccessRules(kDataFileProtection),
                                                 static_cast<std::uint16_t>(size)));
    return SendApdu(create, card);
}

void writeCurrentFile(const std::uint8_t* data, std::size_t length, Token::Card& card) {
    // Example: length 600 goes out as pieces of 256, 256 and 88 at offsets 0, 256 and 512. Length
    // 0 sends nothing and leaves the file empty.
    for (std::size_t offset = 0; offset < length;) {
        const std::size_t piece = std::min(length - offset, kPieceSize);
        // Length 0 carries 256 bytes.
        Token::UpdateBinaryApdu update(static_cast<std::uint16_t>(offset), data + offset,
                                       static_cast<std::uint8_t>(piece));
        if (!SendApdu(update, card)) RaiseTokenError(failure::kWriteFailed);
        offset += piece;
    }
}

// With wanted 0 nothing is sent, 0 is returned and buffer is never touched.
std::size_t readCurrentFile(std::uint8_t* buffer, std::size_t wanted, Token::Card& card) {
    std::size_t offset = 0;
    while (offset < wanted) {
        const std::size_t piece = std::min(wanted - offset, kPieceSize);
        // Le 0 asks for 256 bytes.
        Token::ReadBinaryApdu read(static_cast<std::uint16_t>(offset),
                                   static_cast<std::uint8_t>(piece));
        if (!SendApdu(read, card)) RaiseTokenError(failure::kReadFailed);
        // A token that answers more than was asked must not write past the piece.
        const std::size_t received = std::min<std::size_t>(read.responseLength(), piece);
        // An answer of 90 00 without data would otherwise repeat the same offset forever; stopping
        // leaves a short count.
        if (received == 0) break;
        std::memcpy(buffer + offset, read.responseData(), received);
        offset += received;
    }
    return offset;
}

}  // namespace file_commands

FilePath FilePath::parent() const {
    // The root is its own parent, so a one-FileId path's parent is the root.
    if (ids_.empty()) return {};
    return FilePath(std::vector<FileId>(ids_.begin(), ids_.end() - 1));
}

std::vector<FileId> ListDirectory(const FilePath& path, std::uint16_t tokenNumber) {
    requirePathLength(path, 0, failure::kNoWorkingDirectory);
    Token::Context context;
    // A listing needs no login, unlike every other operation here.
    CardGuard session = OpenTokenSession(LoginKind::None, context, tokenNumber);
    Token::Card& card = session.card();
    const auto directory = selectPath(path);
    if (!SendApdu(*directory, card)) {
        RaiseTokenError(failure::kNoWorkingDirectory);
    }
    // A data file at the path still counts as a missing directory, with status 1 because its
    // SELECT succeeded.
    if (namesDataFile(*directory)) RaiseTokenError(failure::kNoWorkingDirectory, 1);

    std::vector<FileId> ids;
    auto step = firstEntry();
    // A refused step ends the listing normally after the last entry. The cap stops a token that
    // keeps answering.
    while (ids.size() < kMaxListedEntries && SendApdu(*step, card)) {
        Token::FileInfo entry;
        try {
            entry = Token::FileInfo::fromSelectAnswer(*step);
        } catch (const Token::BadBuffer&) {
            // Asking for the entry after the last readable one would name this one again.
            break;
        }
        ids.push_back(entry.fileId);
        // Selecting a directory entered it; go back to the listed directory.
        if (!entry.isDataFile()) selectParent(card);
        step = entryAfter(entry.fileId);
    }
    return ids;
}

bool MakeDirectory(const FilePath& path, std::uint16_t tokenNumber) {
    requirePathLength(path, 1, failure::kNoWorkingDirectory);
    Token::Context context;
    CardGuard session = OpenTokenSession(LoginKind::User, context, tokenNumber);
    Token::Card& card = session.card();
    // Anything at the path, file or directory, counts as existing.
    if (select(path, card)) {
        LogProgress(progress::kDirectoryExists);
        return false;
    }
    // For a one-FileId path this selects the root, so top-level directories are created there.
    if (!select(path.parent(), card)) {
        RaiseTokenError(failure::kNoWorkingDirectory);
    }
    if (!createDirectory(path.last(), card)) RaiseTokenError(failure::kCreateFailed);
    LogProgress(progress::kCreated);
    return true;
}

std::size_t ReadDataFile(const FilePath& path, std::uint8_t* buffer, std::size_t capacity,
                         std::uint16_t tokenNumber) {
    requirePathLength(path, 1, failure::kDataFileNotFound);
    // A null buffer is accepted only with capacity 0, which reads nothing.
    if (buffer == nullptr && capacity > 0) {
        RaiseTokenError(failure::kReadFailed);
    }
    Token::Context context;
    CardGuard session = OpenTokenSession(LoginKind::User, context, tokenNumber);
    Token::Card& card = session.card();
    const std::size_t size = selectDataFile(path, card);
    // Example: capacity 100 and a 40-byte file ask for 40 bytes. The result can still be fewer if
    // the token stops early.
    return readCurrentFile(buffer, std::min(capacity, size), card);
}

bool WriteDataFile(const FilePath& path, const std::uint8_t* data, std::size_t length,
                   std::uint16_t tokenNumber) {
    // At least two FileIds: a data file always sits in a directory below the root, never in the
    // root itself.
    requirePathLength(path, 2, failure::kNoWorkingDirectory);
    // Checked before any session, since createDataFile narrows the size to 16 bits.
    if (length > kMaxFileSize) RaiseTokenError(failure::kCreateFailed);
    if (data == nullptr && length > 0) RaiseTokenError(failure::kWriteFailed);
    Token::Context context;
    CardGuard session = OpenTokenSession(LoginKind::User, context, tokenNumber);
    Token::Card& card = session.card();
    // A directory at the path is deleted just like a file.
    if (select(path, card)) {
        LogProgress(progress::kFileLocated);
        if (!deleteSelected(card)) RaiseTokenError(failure::kDeleteFailed);
        LogProgress(progress::kFileDeleted);
    } else {
        LogProgress(progress::kFileNotLocated);
    }
    // The parent is selected again because the delete, or the refused SELECT, leaves it unclear
    // which directory is current.
    if (!select(path.parent(), card)) {
        RaiseTokenError(failure::kNoWorkingDirectory);
    }
    LogProgress(progress::kFolderSelected);
    // The new file becomes current, so the write below goes into it.
    if (!createDataFile(path.last(), length, card)) RaiseTokenError(failure::kCreateFailed);
    LogProgress(progress::kCreated);
    writeCurrentFile(data, length, card);
    return true;
}

bool DeleteTokenFile(const FilePath& path, std::uint16_t tokenNumber) {
    requirePathLength(path, 1, failure::kDataFileNotFound);
    Token::Context context;
    CardGuard session = OpenTokenSession(LoginKind::User, context, tokenNumber);
    Token::Card& card = session.card();
    // The target must exist; a refused SELECT reports code 9 even when a directory was meant.
    if (!select(path, card)) RaiseTokenError(failure::kDataFileNotFound);
    if (!deleteSelected(card)) RaiseTokenError(failure::kDeleteFailed);
    LogProgress(progress::kFileDeleted);
    return true;
}

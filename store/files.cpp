#include "store/files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "card/apdu.h"
#include "card/card.h"
#include "card/context.h"
#include "store/session.h"

namespace {

// A SELECT carries at most 255 data bytes, two per FileId.
constexpr std::size_t kMaxPathIds = 127;
// A token that keeps naming new entries cannot keep a listing going forever.
constexpr std::size_t kMaxListedEntries = 4096;
// Commands carry at most this many data bytes.
constexpr std::size_t kPieceSize = 256;
constexpr std::size_t kMaxFileSize = 0xFFFF;

constexpr int kDirectoryProtection = 3;
constexpr int kDataFileProtection = 1;

const std::string kDataFileNotFound = "Ошибка токена: файл с данными не найден";
const std::string kReadFailed = "Ошибка токена: ошибка чтения данных из файла";
const std::string kWriteFailed = "Ошибка токена: ошибка записи данных в файл";
const std::string kDeleteFailed = "Ошибка токена: ошибка удаления файла";
const std::string kNoWorkingDirectory = "Ошибка токена: отсутствует рабочая директория";
const std::string kCreateFailed = "Ошибка токена: ошибка создания файла";

constexpr std::int16_t kDataFileNotFoundCode = 9;
constexpr std::int16_t kReadWriteFailedCode = 10;
constexpr std::int16_t kDeleteFailedCode = 12;
constexpr std::int16_t kNoWorkingDirectoryCode = 13;
constexpr std::int16_t kCreateFailedCode = 14;

// Refuses, before any session opens, a path the operation cannot work on: fewer FileIds than
// it needs, or more than one SELECT can carry.
void requirePathLength(const FilePath& path, std::size_t minimum, const std::string& message,
                       std::int16_t code) {
    if (path.count() < minimum || path.count() > kMaxPathIds) RaiseTokenError(message, code, 0);
}

// FileIds travel low byte first.
void putFileId(std::uint8_t* out, FileId id) {
    out[0] = static_cast<std::uint8_t>(id & 0xFF);
    out[1] = static_cast<std::uint8_t>(id >> 8);
}

// SELECT of path from the root (P1 08), answering with the file description; the root itself
// is selected by its FileId. The path holds at most kMaxPathIds FileIds.
std::unique_ptr<Token::SelectFileApdu> selectPath(const FilePath& path) {
    std::array<std::uint8_t, 2 * kMaxPathIds> bytes{};
    if (path.count() == 0) {
        putFileId(bytes.data(), FilePath::kRootId);
        return std::make_unique<Token::SelectFileApdu>(
            Token::SelectParams{0x00, 0x04, 2, bytes.data(), 0});
    }
    for (std::size_t i = 0; i < path.count(); ++i) putFileId(&bytes[2 * i], path.ids()[i]);
    return std::make_unique<Token::SelectFileApdu>(Token::SelectParams{
        0x08, 0x04, static_cast<std::uint8_t>(2 * path.count()), bytes.data(), 0});
}

// Whether a SELECT's answer describes a data file. Selecting a data file leaves its directory
// current, so listing from there would list the file's neighbours instead of a directory.
// An answer that cannot be read is not taken as one.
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

// Deletes the file or directory the last SELECT made current.
bool deleteSelected(Token::Card& card) {
    Token::DeleteFileApdu remove;
    return SendApdu(remove, card);
}

}  // namespace

FilePath FilePath::parent() const {
    if (ids_.empty()) return {};
    return FilePath(std::vector<FileId>(ids_.begin(), ids_.end() - 1));
}

std::vector<FileId> ListDirectory(const FilePath& path, std::uint16_t tokenNumber) {
    requirePathLength(path, 0, kNoWorkingDirectory, kNoWorkingDirectoryCode);
    Token::Context context;
    CardGuard session = OpenTokenSession(LoginKind::None, context, tokenNumber);
    Token::Card& card = session.card();
    const auto directory = selectPath(path);
    if (!SendApdu(*directory, card)) {
        RaiseTokenError(kNoWorkingDirectory, kNoWorkingDirectoryCode, 0);
    }
    if (namesDataFile(*directory)) RaiseTokenError(kNoWorkingDirectory, kNoWorkingDirectoryCode, 1);

    std::vector<FileId> ids;
    auto step =
        std::make_unique<Token::SelectFileApdu>(Token::SelectParams{0x00, 0x04, 0, nullptr, 0});
    while (ids.size() < kMaxListedEntries && SendApdu(*step, card)) {
        Token::FileInfo entry;
        try {
            entry = Token::FileInfo::fromSelectAnswer(*step);
        } catch (const Token::BadBuffer&) {
            // Asking for the entry after the last readable one would name this one again.
            break;
        }
        ids.push_back(entry.fileId);
        if (!entry.isDataFile()) {
            // Selecting a directory entered it; go back to the listed directory.
            Token::SelectFileApdu parent(Token::SelectParams{0x03, 0x04, 0, nullptr, 0});
            SendApdu(parent, card);
        }
        std::uint8_t after[2];
        putFileId(after, entry.fileId);
        step = std::make_unique<Token::SelectFileApdu>(
            Token::SelectParams{0x00, 0x06, sizeof after, after, 0});
    }
    return ids;
}

bool MakeDirectory(const FilePath& path, std::uint16_t tokenNumber) {
    requirePathLength(path, 1, kNoWorkingDirectory, kNoWorkingDirectoryCode);
    Token::Context context;
    CardGuard session = OpenTokenSession(LoginKind::User, context, tokenNumber);
    Token::Card& card = session.card();
    if (select(path, card)) {
        LogProgress("Directory exist");
        return false;
    }
    if (!select(path.parent(), card)) {
        RaiseTokenError(kNoWorkingDirectory, kNoWorkingDirectoryCode, 0);
    }
    Token::CreateFileApdu create(
        Token::FileInfo(path.last(), Token::AccessRules(kDirectoryProtection)));
    if (!SendApdu(create, card)) RaiseTokenError(kCreateFailed, kCreateFailedCode, 0);
    LogProgress("Created");
    return true;
}

std::size_t ReadDataFile(const FilePath& path, std::uint8_t* buffer, std::size_t capacity,
                         std::uint16_t tokenNumber) {
    requirePathLength(path, 1, kDataFileNotFound, kDataFileNotFoundCode);
    if (buffer == nullptr && capacity > 0) {
        RaiseTokenError(kReadFailed, kReadWriteFailedCode, 0);
    }
    Token::Context context;
    CardGuard session = OpenTokenSession(LoginKind::User, context, tokenNumber);
    Token::Card& card = session.card();
    const auto selected = selectPath(path);
    if (!SendApdu(*selected, card)) RaiseTokenError(kDataFileNotFound, kDataFileNotFoundCode, 0);
    const Token::FileInfo file = Token::FileInfo::fromSelectAnswer(*selected);
    if (!file.isDataFile()) RaiseTokenError(kDataFileNotFound, kDataFileNotFoundCode, 1);

    const std::size_t wanted = std::min<std::size_t>(capacity, file.size);
    std::size_t offset = 0;
    while (offset < wanted) {
        const std::size_t piece = std::min(wanted - offset, kPieceSize);
        // Le 0 asks for 256 bytes.
        Token::ReadBinaryApdu read(static_cast<std::uint16_t>(offset),
                                   static_cast<std::uint8_t>(piece));
        if (!SendApdu(read, card)) RaiseTokenError(kReadFailed, kReadWriteFailedCode, 0);
        // A token that answers more than was asked must not write past the piece.
        const std::size_t received = std::min<std::size_t>(read.responseLength(), piece);
        if (received == 0) break;
        std::memcpy(buffer + offset, read.responseData(), received);
        offset += received;
    }
    return offset;
}

bool WriteDataFile(const FilePath& path, const std::uint8_t* data, std::size_t length,
                   std::uint16_t tokenNumber) {
    requirePathLength(path, 2, kNoWorkingDirectory, kNoWorkingDirectoryCode);
    if (length > kMaxFileSize) RaiseTokenError(kCreateFailed, kCreateFailedCode, 0);
    if (data == nullptr && length > 0) RaiseTokenError(kWriteFailed, kReadWriteFailedCode, 0);
    Token::Context context;
    CardGuard session = OpenTokenSession(LoginKind::User, context, tokenNumber);
    Token::Card& card = session.card();
    if (select(path, card)) {
        LogProgress("File located");
        if (!deleteSelected(card)) RaiseTokenError(kDeleteFailed, kDeleteFailedCode, 0);
        LogProgress("File delated");
    } else {
        LogProgress("File not located");
    }
    if (!select(path.parent(), card)) {
        RaiseTokenError(kNoWorkingDirectory, kNoWorkingDirectoryCode, 0);
    }
    LogProgress("Folder selected");
    Token::CreateFileApdu create(Token::FileInfo(
        path.last(), Token::AccessRules(kDataFileProtection), static_cast<std::uint16_t>(length)));
    if (!SendApdu(create, card)) RaiseTokenError(kCreateFailed, kCreateFailedCode, 0);
    LogProgress("Created");

    for (std::size_t offset = 0; offset < length;) {
        const std::size_t piece = std::min(length - offset, kPieceSize);
        // Length 0 carries 256 bytes.
        Token::UpdateBinaryApdu update(static_cast<std::uint16_t>(offset), data + offset,
                                       static_cast<std::uint8_t>(piece));
        if (!SendApdu(update, card)) RaiseTokenError(kWriteFailed, kReadWriteFailedCode, 0);
        offset += piece;
    }
    return true;
}

bool DeleteTokenFile(const FilePath& path, std::uint16_t tokenNumber) {
    requirePathLength(path, 1, kDataFileNotFound, kDataFileNotFoundCode);
    Token::Context context;
    CardGuard session = OpenTokenSession(LoginKind::User, context, tokenNumber);
    Token::Card& card = session.card();
    if (!select(path, card)) RaiseTokenError(kDataFileNotFound, kDataFileNotFoundCode, 0);
    if (!deleteSelected(card)) RaiseTokenError(kDeleteFailed, kDeleteFailedCode, 0);
    LogProgress("File delated");
    return true;
}

/*
 * Carries out create, replace, delete and whole-file read on token files inside an open
 * TokenSession. It relies on the session remembering which directory is current, so a repeated
 * selectDirectory sends nothing. Each operation first checks the path length. Then it either
 * selects the parent through the session, or, when its own command changes the selection, clears
 * the remembered directory and records the directory the token is left in. Failures are raised as
 * token errors with failure codes; only DeleteEntry reports a missing entry, by returning false.
 */
#include "store/session_files.h"

#include "store/file_commands.h"

namespace {

using namespace file_commands;

// An oversized file is refused before any command is sent, so it never reaches the token.
void requireFileSize(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > kMaxFileSize) RaiseTokenError(failure::kCreateFailed);
}

// Creates the file in the current directory, writes it and reads it back.
std::vector<std::uint8_t> createInCurrentDirectory(FileId id,
                                                   const std::vector<std::uint8_t>& bytes,
                                                   Token::Card& card) {
    // The file is created with exactly bytes.size() bytes; a refusal becomes the create-failure
    // error.
    if (!createDataFile(id, bytes.size(), card)) RaiseTokenError(failure::kCreateFailed);
    writeCurrentFile(bytes.data(), bytes.size(), card);
    std::vector<std::uint8_t> readBack(bytes.size());
    // The read may return fewer bytes than were written, so the vector is cut to the count
    // actually read and shows what the token now holds.
    readBack.resize(readCurrentFile(readBack.data(), readBack.size(), card));
    return readBack;
}

}  // namespace

void CreateDirectory(const FilePath& path, TokenSession& session) {
    // The last element names the new directory; with a count of one its parent is the root.
    requirePathLength(path, 1, failure::kNoWorkingDirectory);
    session.selectDirectory(path.parent());
    // Creating a directory changes the token's selection, so the remembered directory is cleared
    // first; if creation raises, no stale path stays behind.
    session.forgetDirectory();
    if (!createDirectory(path.last(), session.card())) RaiseTokenError(failure::kCreateFailed);
    session.enteredDirectory(path);
}

std::vector<std::uint8_t> CreateDataFile(const FilePath& path,
                                         const std::vector<std::uint8_t>& bytes,
                                         TokenSession& session) {
    // Two elements at least, so the parent is never the root and a data file is always created
    // inside a directory.
    requirePathLength(path, 2, failure::kNoWorkingDirectory);
    requireFileSize(bytes);
    session.selectDirectory(path.parent());
    return createInCurrentDirectory(path.last(), bytes, session.card());
}

std::vector<std::uint8_t> ReplaceDataFile(const FilePath& path,
                                          const std::vector<std::uint8_t>& bytes,
                                          TokenSession& session) {
    requirePathLength(path, 2, failure::kNoWorkingDirectory);
    requireFileSize(bytes);
    // A false return (nothing there) is ignored. After a delete the parent is recorded as current,
    // so CreateDataFile's selectDirectory on the same parent sends nothing.
    DeleteEntry(path, session);
    return CreateDataFile(path, bytes, session);
}

bool DeleteEntry(const FilePath& path, TokenSession& session) {
    requirePathLength(path, 1, failure::kDataFileNotFound);
    // Selecting by path replaces the token's selection, so the remembered directory is dropped
    // before the select that may fail.
    session.forgetDirectory();
    if (!select(path, session.card())) return false;
    if (!deleteSelected(session.card())) RaiseTokenError(failure::kDeleteFailed);
    // Deleting the selected file or directory leaves its parent current.
    session.enteredDirectory(path.parent());
    return true;
}

std::vector<std::uint8_t> ReadWholeDataFile(const FilePath& path, TokenSession& session) {
    requirePathLength(path, 1, failure::kDataFileNotFound);
    session.forgetDirectory();
    // The returned size sets the buffer length; a missing file or a directory raises here.
    const std::size_t size = selectDataFile(path, session.card());
    // Selecting a file by its path leaves its parent as the token's current directory.
    session.enteredDirectory(path.parent());
    std::vector<std::uint8_t> bytes(size);
    bytes.resize(readCurrentFile(bytes.data(), bytes.size(), session.card()));
    return bytes;
}

#pragma once

// File operations inside one session of several (store/token_session.h), for a caller that
// has read the token in the same session and so knows what is where: nothing is selected to
// find out, and the directory the session is in is not selected again. Each raises rtError.

#include <cstdint>
#include <vector>

#include "store/files.h"
#include "store/token_session.h"

// Creates the directory at path (count >= 1), where nothing is; it becomes current. Code 13
// when the parent is missing, 14 when the token refuses.
void CreateDirectory(const FilePath& path, TokenSession& session);

// Creates a data file of bytes.size() bytes (at most 65535) at path (count >= 2), where
// nothing is, writes the bytes and reads the file back: returns what the token now holds.
// Codes 13 (no parent), 14 (refused, no room), 10 (write or read refused).
std::vector<std::uint8_t> CreateDataFile(const FilePath& path,
                                         const std::vector<std::uint8_t>& bytes,
                                         TokenSession& session);

// The same where a data file may be: it is deleted first (code 12 when refused).
std::vector<std::uint8_t> ReplaceDataFile(const FilePath& path,
                                          const std::vector<std::uint8_t>& bytes,
                                          TokenSession& session);

// Deletes the data file or empty directory at path (count >= 1); false when nothing is
// there. Code 12 when the token refuses.
bool DeleteEntry(const FilePath& path, TokenSession& session);

// The whole data file at path (code 9 when there is none, or it is a directory).
std::vector<std::uint8_t> ReadWholeDataFile(const FilePath& path, TokenSession& session);

#pragma once

// The token store's progress lines, each written in one place. They are output the program must
// give exactly, so the ones that look misspelt stay as they are.

#include <string_view>

namespace progress {

// Required verbatim, "manger" included.
inline constexpr std::string_view kEstablishContext = "Establish resource-manger context";
inline constexpr std::string_view kSnapshot = "Snapshot tokens in the system";
// Followed by the reader name and "' reader".
inline constexpr std::string_view kConnectPrefix = "Connect to the token in '";
inline constexpr std::string_view kLocking = "Locking token";
// Required verbatim, although the wait is 500 ms.
inline constexpr std::string_view kTryingToLock = "Trying to lock token in 3 seconds...";
inline constexpr std::string_view kLocked = "Token locked";
inline constexpr std::string_view kLoggingOut = "Logging out";
inline constexpr std::string_view kLoggingIn = "Logging in to token as ZurAZ";
inline constexpr std::string_view kLoggedIn = "Logged in";

// Required verbatim, "exist" included.
inline constexpr std::string_view kDirectoryExists = "Directory exist";
inline constexpr std::string_view kCreated = "Created";
inline constexpr std::string_view kFileLocated = "File located";
// Required verbatim, "delated" included.
inline constexpr std::string_view kFileDeleted = "File delated";
inline constexpr std::string_view kFileNotLocated = "File not located";
inline constexpr std::string_view kFolderSelected = "Folder selected";

}  // namespace progress

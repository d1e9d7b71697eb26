#pragma once

// The token store's failures: the code and message of each, in one table. Every operation
// raises them through RaiseTokenError, so a message is written in one place only. Codes 10
// and 19 carry two messages each; callers that decide by code cannot tell those apart.

#include <cstdint>
#include <string_view>

struct StoreFailure {
    std::int16_t code;
    std::string_view message;
};

namespace failure {

inline constexpr StoreFailure kCommunication{2, "Ошибка токена: ошибка коммуникации с токеном"};
inline constexpr StoreFailure kNoResourceManager{
    3, "Ошибка токена: не удалось найти менеджер ресурсов"};
inline constexpr StoreFailure kNoReaderList{4, "Ошибка токена: не удалось получить список токенов"};
inline constexpr StoreFailure kNoSuchToken{5, "Ошибка токена: не найден токен с данным номером"};
inline constexpr StoreFailure kFaultyToken{6, "Ошибка токена: токен не исправен"};
inline constexpr StoreFailure kLockFailed{7, "Ошибка токена: не удается блокировать токен"};
// Also a refused administrator PIN when formatting, before anything on the token changed.
inline constexpr StoreFailure kLoginRefused{8, "Ошибка токена: ошибка авторизации"};
inline constexpr StoreFailure kDataFileNotFound{9, "Ошибка токена: файл с данными не найден"};
inline constexpr StoreFailure kReadFailed{10, "Ошибка токена: ошибка чтения данных из файла"};
inline constexpr StoreFailure kWriteFailed{10, "Ошибка токена: ошибка записи данных в файл"};
// The logout after formatting; the format itself has been done.
inline constexpr StoreFailure kResetFailed{11, "Ошибка токена: ошибка сброса токена"};
inline constexpr StoreFailure kDeleteFailed{12, "Ошибка токена: ошибка удаления файла"};
inline constexpr StoreFailure kNoWorkingDirectory{13,
                                                  "Ошибка токена: отсутствует рабочая директория"};
// Also the token refusing a new file for lack of memory.
inline constexpr StoreFailure kCreateFailed{14, "Ошибка токена: ошибка создания файла"};
inline constexpr StoreFailure kFormatFailed{15, "Ошибка токена: ошибка форматирования токена"};
inline constexpr StoreFailure kPinChangeFailed{16, "Ошибка токена: ошибка смены PIN"};
inline constexpr StoreFailure kLockTimeout{17, "Ошибка токена: таймаут попытки блокировки"};
inline constexpr StoreFailure kNoTokenPresent{18, "Ошибка токена: не найдено доступного токена"};
inline constexpr StoreFailure kIdUnreadable{19, "Ошибка токена: не удалось считать ID токена"};
inline constexpr StoreFailure kFreeSpaceUnreadable{
    19, "Ошибка токена: не удалось определить свободное пространство"};
// A token name with characters the token's single-byte text cannot hold (or a NUL).
inline constexpr StoreFailure kNameCharacters{
    20, "Ошибка токена: имя содержит символы, недопустимые для токена"};

// A session opened for one token found another one at its number.
inline constexpr StoreFailure kOtherToken{21, "Ошибка токена: под этим номером другой токен"};

}  // namespace failure

// Writes "ERROR: " + the failure's message to the error stream and raises rtError with its
// code and this status.
[[noreturn]] void RaiseTokenError(const StoreFailure& failure, std::int16_t status = 0);

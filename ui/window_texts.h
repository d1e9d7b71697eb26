#pragma once

// Fixed texts of the main window and its dialogs, and the lines they build from token data.

#include <QString>
#include <cstdint>

namespace WindowTexts {

// The main window's token error box.
inline const QString kTokenError = QStringLiteral(".\\Unit1 Ошибка работы с токеном! ");
inline const QString kErrorTitle = QStringLiteral("Ошибка");
inline const QString kNoTokens = QStringLiteral("Токены не найдены");
inline const QString kBoardHasSensors = QStringLiteral("Плата содержит датчики");
inline const QString kFormatFailed = QStringLiteral("Ошибка при форматировании токена!");
inline const QString kWrongPin = QStringLiteral("Неверный пин-код!");
inline const QString kFormatWarning = QStringLiteral(
    "ВНИМАНИЕ!!! Удаление токена или перезагрузка во\n"
    "время форматирования приведет к его поломке\n"
    "ВНИМАНИЕ!!! Все данные на токене будут стерты!");

// "На токене свободно 1234 байт".
QString freeSpaceLine(std::uint32_t bytes);

// "0x000000FF name": the token's ID in eight upper-case hexadecimal digits, a blank, the name.
QString tokenIdentityLine(std::uint32_t id, const QString& name);

}  // namespace WindowTexts

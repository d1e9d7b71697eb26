#pragma once

// The texts every window shows, in one place: fixed texts, and the lines built from token data.

#include <QString>
#include <cstdint>

namespace WindowTexts {

// The title of every error box.
inline const QString kErrorTitle = QStringLiteral("Ошибка");

// The general error display: a token store failure with its code, and any other failure that
// brings no text of its own.
QString storeFailure(int code);
inline const QString kUnknownFailure = QStringLiteral("Неизвестная ошибка.");

// The main window and its dialogs.
inline const QString kTokenError = QStringLiteral(".\\Unit1 Ошибка работы с токеном! ");
inline const QString kNoTokens = QStringLiteral("Токены не найдены");
inline const QString kBoardHasSensors = QStringLiteral("Плата содержит датчики");
inline const QString kFormatFailed = QStringLiteral("Ошибка при форматировании токена!");
inline const QString kWrongPin = QStringLiteral("Неверный пин-код!");
// The token at the window's token number is no longer the one the window shows.
inline const QString kTokenListStale =
    QStringLiteral("Вероятно вы поменяли токен, обновите список токенов.");
// The same in the parameter editor, which keeps the values for a second Save.
inline const QString kTokenSwappedBeforeSave = QStringLiteral(
    "Вероятно вы поменяли токен, верните прежний токен и сохраните параметры снова.");
inline const QString kFormatWarning = QStringLiteral(
    "ВНИМАНИЕ!!! Удаление токена или перезагрузка во\n"
    "время форматирования приведет к его поломке\n"
    "ВНИМАНИЕ!!! Все данные на токене будут стерты!");

// The board sensors window.
inline const QString kSensorsTokenError = QStringLiteral(".\\Unit2 Ошибка работы с токеном! ");
// Required verbatim, the missing letter included.
inline const QString kSensorReadFailed = QStringLiteral("Ошика при чтении параметров из токена.");
inline const QString kTokenSwapped =
    QStringLiteral("Вероятно вы поменяли токен, повторите выбор датчика.");
inline const QString kBadBoardNumber =
    QStringLiteral("Номер платы должен быть целым,\n положительным числом, меньшим 65534.");
// Required verbatim: the first letter is a Latin O.
inline const QString kBadBoardNumberTitle = QStringLiteral("Oшибка");
inline const QString kNoRoomForSensor =
    QStringLiteral("Недостаточно места для создания файла\nУдалите ненужные вам датчики");
inline const QString kSensorWriteFailed = QStringLiteral("Ошибка при записи параметров в токен.");

// The parameter editor.
inline const QString kEditorWriteFailed = QStringLiteral(
    "Ошибка при записи параметров в токен.\nМожете временно сохранить параметры в файл");
// "'12,5x' не является числом." and "... целым числом.": a box that holds no number.
QString notANumber(const QString& text);
QString notAnInteger(const QString& text);

// Parameter files, from the sensors window and the editor alike.
inline const QString kIniLoadFailed = QStringLiteral("Ошибка при загрузке ini-файла.");
inline const QString kIniSaveFailed = QStringLiteral("Ошибка при выгрузке ini-файла.");

// "На токене свободно 1234 байт".
QString freeSpaceLine(std::uint32_t bytes);

// "Неверный пин-код!", and when the refusal's status word (63Cx) tells the tries left, a
// second line "Осталось попыток: x".
QString wrongPinText(std::int16_t status);

// "0x000000FF name": the token's ID in eight upper-case hexadecimal digits, a blank, the name.
QString tokenIdentityLine(std::uint32_t id, const QString& name);

// "Выбран токен: 0x000000FF name", the sensors window's token line.
QString selectedTokenLine(std::uint32_t id, const QString& name);

// "Плата номер: 77", the editor's board line.
QString boardLine(std::uint16_t board);

}  // namespace WindowTexts

/*
 * Builds the window texts that carry values: error codes, the rejected text of a number box, free
 * bytes, the wrong-PIN message with tries left, and the token and board lines.
 */
#include "ui/logic/window_texts.h"

#include "store/enumeration.h"
#include "ui/number_text/number_text.h"

namespace WindowTexts {

QString storeFailure(int code) {
    return QStringLiteral("Ошибка работы с токеном (код %1).").arg(code);
}

QString notANumber(const QString& text) {
    return QStringLiteral("'%1' не является числом.").arg(text);
}

QString notAnInteger(const QString& text) {
    return QStringLiteral("'%1' не является целым числом.").arg(text);
}

QString freeSpaceLine(std::uint32_t bytes) {
    return QStringLiteral("На токене свободно ") + IntegerToText(bytes) + QStringLiteral(" байт");
}

QString wrongPinText(std::int16_t status) {
    constexpr std::uint16_t kTriesLeftMask = 0xFFF0;
    constexpr std::uint16_t kTriesLeft = 0x63C0;
    // The cast keeps the bit pattern, so a negative status still compares as its 16-bit word.
    const auto word = static_cast<std::uint16_t>(status);
    // Only a status word 63Cx carries a try count, in its low four bits; status 0x63C2 adds
    // "Осталось попыток: 2", any other status gives the bare message.
    if ((word & kTriesLeftMask) != kTriesLeft) return kWrongPin;
    return kWrongPin + QStringLiteral("\nОсталось попыток: ") + IntegerToText(word & 0x0F);
}

QString tokenIdentityLine(std::uint32_t id, const QString& name) {
    return QString::fromStdString(TokenIdText(id)) + ' ' + name;
}

QString selectedTokenLine(std::uint32_t id, const QString& name) {
    return QStringLiteral("Выбран токен: ") + tokenIdentityLine(id, name);
}

QString boardLine(std::uint16_t board) {
    return QStringLiteral("Плата номер: ") + QString::number(board);
}

}  // namespace WindowTexts

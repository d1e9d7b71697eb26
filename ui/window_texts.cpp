/*
 * Builds the free-space line and the ID-and-name token line from token data for the main window's
 * texts.
 */
#include "ui/window_texts.h"

#include "store/enumeration.h"
#include "ui/number_text.h"

namespace WindowTexts {

QString freeSpaceLine(std::uint32_t bytes) {
    return QStringLiteral("На токене свободно ") + IntegerToText(bytes) + QStringLiteral(" байт");
}

QString tokenIdentityLine(std::uint32_t id, const QString& name) {
    return QString::fromStdString(TokenIdText(id)) + ' ' + name;
}

}  // namespace WindowTexts

/*
 * Accepts text only when it has no NUL and converts fully to Windows-1251.
 */
#include "ui/cp1251_validator.h"

#include "store/text_codec.h"

QValidator::State Cp1251Validator::validate(QString& input, int&) const {
    if (input.contains(QChar(0))) return Invalid;
    return Utf8ToCp1251(input.toStdString()) ? Acceptable : Invalid;
}

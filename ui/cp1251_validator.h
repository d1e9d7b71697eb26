#pragma once

// Refuses typed or pasted text with a character that has no Windows-1251 form (or NUL), which
// a token name or PIN cannot carry.

#include <QValidator>

class Cp1251Validator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

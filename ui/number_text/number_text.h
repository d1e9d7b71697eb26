#pragma once

// Numbers as the user and the parameter files see them: decimal text written and read with
// the decimal separator of the system's regional settings. Conversions from text return
// std::nullopt for anything that is not a number of the asked kind; they never throw.

#include <QString>
#include <cstdint>
#include <optional>

// The decimal separator of the system's regional settings: "," on a Russian system, "." under
// the C locale.
QString SystemDecimalSeparator();

// Signed decimal text, "-7", "120".
QString IntegerToText(std::int64_t value);

// Upper-case hexadecimal text, padded with zeros on the left to at least `digits` digits.
QString IntegerToHex(std::uint64_t value, int digits);

// A signed 32-bit decimal integer: an optional sign and decimal digits, blanks around allowed.
// Anything else, and a value outside the 32-bit range, is std::nullopt.
std::optional<std::int32_t> TextToInteger(const QString& text);

// A floating-point number written with `separator` as its decimal separator: an optional sign,
// digits with at most one separator (digits on at least one side of it), and an optional
// exponent (E or e, optional sign, digits); blanks around allowed. "INF", "-INF" and "NAN"
// (any case) are the infinities and not-a-number, so that whatever FloatToText writes reads
// back. Any other text, a point where the separator is a comma (or the other way round), and
// a value beyond the range of double are std::nullopt.
std::optional<double> TextToFloat(const QString& text, const QString& separator);
inline std::optional<double> TextToFloat(const QString& text) {
    return TextToFloat(text, SystemDecimalSeparator());
}

// The general format of a floating-point number: rounded to `precision` significant digits,
// fixed notation when the rounded magnitude is at least 0.00001 and it has at most `precision`
// digits before the separator, otherwise scientific notation: mantissa, the letter E, the
// exponent's sign and at least `minExponentDigits` exponent digits. Trailing zeros after the
// separator are dropped, and the separator too when nothing follows it.
struct GeneralFormat {
    int precision;
    int minExponentDigits;
};
// The parameter editor: 23456789 -> "2,345679E+0007", 0.000001 -> "1E-0006".
inline constexpr GeneralFormat kEditorFloatFormat{7, 4};
// Parameter files: as many exponent digits as the exponent has, 1E-6 -> "1E-6".
inline constexpr GeneralFormat kIniFloatFormat{15, 1};

// Zero of either sign is "0"; the infinities are "INF" and "-INF", not-a-number "NAN".
QString FloatToText(double value, GeneralFormat format, const QString& separator);
inline QString FloatToText(double value, GeneralFormat format) {
    return FloatToText(value, format, SystemDecimalSeparator());
}

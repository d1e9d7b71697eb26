/*
 * Converts numbers to and from decimal text with a chosen decimal separator. Parsing scans the
 * trimmed text by hand, copying sign, digits, a '.' in place of the separator and an exponent into
 * an ASCII string for std::from_chars, so only the accepted shape reaches it. Formatting rounds a
 * double through std::to_chars in scientific form into a digit string and exponent, then lays
 * those out in fixed or scientific notation.
 */
#include "ui/number_text/number_text.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace {

bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads ASCII digits from text at position, appending them to out; returns how many.
int TakeDigits(const QString& text, qsizetype& position, std::string& out) {
    int count = 0;
    // Only ASCII 0-9 count; any other character ends the run, and the callers' end-of-text check
    // then rejects the text.
    while (position < text.size() && IsAsciiDigit(text[position])) {
        out += static_cast<char>(text[position].unicode());
        ++position;
        ++count;
    }
    return count;
}

void TakeSign(const QString& text, qsizetype& position, std::string& out) {
    if (position < text.size() &&
        (text[position] == QLatin1Char('+') || text[position] == QLatin1Char('-'))) {
        // A '+' is consumed but not copied, since std::from_chars does not accept a leading plus.
        if (text[position] == QLatin1Char('-')) out += '-';
        ++position;
    }
}

std::optional<double> SpecialValue(const QString& text) {
    const QString upper = text.toUpper();
    if (upper == QLatin1String("INF") || upper == QLatin1String("+INF")) return HUGE_VAL;
    if (upper == QLatin1String("-INF")) return -HUGE_VAL;
    if (upper == QLatin1String("NAN")) return std::nan("");
    return std::nullopt;
}

// The decimal digits of a nonzero finite value rounded to `precision` significant digits,
// without trailing zeros, and the decimal exponent of the first digit.
struct RoundedDigits {
    bool negative;
    std::string digits;
    int exponent;
};

RoundedDigits RoundToDigits(double value, int precision) {
    char buffer[64];
    // Scientific form with precision-1 fraction digits gives exactly precision significant digits:
    // 23456789 at precision 7 becomes "2.345679e+07".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, precision - 1);
    const std::string text(buffer, result.ptr);  // "-d.ddde+XX"
    RoundedDigits rounded{false, {}, 0};
    std::size_t i = 0;
    if (text[i] == '-') {
        rounded.negative = true;
        ++i;
    }
    const std::size_t exponentMark = text.find('e');
    for (; i < exponentMark; ++i) {
        if (text[i] != '.') rounded.digits += text[i];
    }
    // A '+' after the 'e' is skipped for from_chars; "07" parses as 7.
    std::from_chars(text.data() + exponentMark + 1 + (text[exponentMark + 1] == '+'),
                    text.data() + text.size(), rounded.exponent);
    while (rounded.digits.size() > 1 && rounded.digits.back() == '0') rounded.digits.pop_back();
    return rounded;
}

QString FixedNotation(const RoundedDigits& rounded, const QString& separator) {
    std::string integerPart;
    std::string fraction;
    if (rounded.exponent >= 0) {
        // Exponent e means e+1 digits before the separator, padded with zeros: digits "12" with
        // exponent 3 give "1200".
        const std::size_t integerDigits = static_cast<std::size_t>(rounded.exponent) + 1;
        integerPart = rounded.digits.substr(0, integerDigits);
        integerPart.resize(integerDigits, '0');
        if (rounded.digits.size() > integerDigits) fraction = rounded.digits.substr(integerDigits);
    } else {
        integerPart = "0";
        // A negative exponent e puts -e-1 zeros before the digits: digits "15", exponent -3 give
        // fraction "0015", so 0,0015.
        fraction = std::string(static_cast<std::size_t>(-rounded.exponent - 1), '0');
        fraction += rounded.digits;
    }
    QString text = QString::fromLatin1(rounded.negative ? "-" : "");
    text += QString::fromLatin1(integerPart);
    if (!fraction.empty()) text += separator + QString::fromLatin1(fraction);
    return text;
}

QString ScientificNotation(const RoundedDigits& rounded, int minExponentDigits,
                           const QString& separator) {
    QString text = QString::fromLatin1(rounded.negative ? "-" : "");
    text += QLatin1Char(rounded.digits[0]);
    if (rounded.digits.size() > 1)
        text += separator + QString::fromLatin1(rounded.digits.substr(1));
    text += QLatin1Char('E');
    text += QLatin1Char(rounded.exponent < 0 ? '-' : '+');
    // The exponent's magnitude is zero-padded: exponent -6 with 4 digits gives "E-0006".
    text += QString::number(std::abs(rounded.exponent))
                .rightJustified(minExponentDigits, QLatin1Char('0'));
    return text;
}

}  // namespace

QString SystemDecimalSeparator() {
    return QLocale::system().decimalPoint();
}

QString IntegerToText(std::int64_t value) {
    return QString::number(value);
}

QString IntegerToHex(std::uint64_t value, int digits) {
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

std::optional<std::int32_t> TextToInteger(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype position = 0;
    std::string ascii;
    TakeSign(trimmed, position, ascii);
    // At least one digit is needed and the digits must reach the end, so "12a" or a lone "-" fail.
    if (TakeDigits(trimmed, position, ascii) == 0 || position != trimmed.size()) {
        return std::nullopt;
    }
    std::int32_t value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // Values beyond the int32 range make from_chars report an error, which becomes nullopt.
    if (result.ec != std::errc{}) return std::nullopt;
    return value;
}

std::optional<double> TextToFloat(const QString& text, const QString& separator) {
    const QString trimmed = text.trimmed();
    if (const auto special = SpecialValue(trimmed)) return special;
    qsizetype position = 0;
    std::string ascii;
    TakeSign(trimmed, position, ascii);
    int mantissaDigits = TakeDigits(trimmed, position, ascii);
    // The separator is matched as a whole string and replaced by '.'; with "," as separator, "1.5"
    // stops at the point and fails the end check.
    if (!separator.isEmpty() && QStringView(trimmed).mid(position).startsWith(separator)) {
        position += separator.size();
        ascii += '.';
        mantissaDigits += TakeDigits(trimmed, position, ascii);
    }
    // Counting digits on both sides lets "5," and ",5" pass while a lone separator fails.
    if (mantissaDigits == 0) return std::nullopt;
    if (position < trimmed.size() &&
        (trimmed[position] == QLatin1Char('E') || trimmed[position] == QLatin1Char('e'))) {
        ++position;
        ascii += 'e';
        TakeSign(trimmed, position, ascii);
        if (TakeDigits(trimmed, position, ascii) == 0) return std::nullopt;
    }
    if (position != trimmed.size()) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // Overflow such as "1e999" gives result_out_of_range and so nullopt.
    if (result.ec != std::errc{} || result.ptr != ascii.data() + ascii.size()) {
        return std::nullopt;
    }
    return value;
}

QString FloatToText(double value, GeneralFormat format, const QString& separator) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Zero is handled here because rounding needs a nonzero first digit; this also folds -0 into
    // "0".
    if (value == 0) return QStringLiteral("0");
    const RoundedDigits rounded = RoundToDigits(value, format.precision);
    // At least 0.00001 and at most `precision` digits before the separator.
    if (rounded.exponent >= -5 && rounded.exponent < format.precision) {
        return FixedNotation(rounded, separator);
    }
    return ScientificNotation(rounded, format.minExponentDigits, separator);
}

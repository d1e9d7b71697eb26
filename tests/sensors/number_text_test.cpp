// Number text under both decimal separators. The program runs twice, under a Russian and under
// the C locale, so the system separator is checked against each.

#include "ui/number_text/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// The separator is passed explicitly where a test covers both, and left out where the system one
// is meant.
const QString kComma = QStringLiteral(",");
const QString kPoint = QStringLiteral(".");

// The separator the locale this run was started under must give.
QString ExpectedSystemSeparator() {
    // Only LC_ALL is consulted, so each run has to set it; a ru_RU locale expects the comma,
    // anything else the point.
    const char* locale = std::getenv("LC_ALL");
    return locale != nullptr && std::string(locale).starts_with("ru_RU") ? kComma : kPoint;
}

// Texts in the tables are written with "," and checked under the point too, with "." in its place.
QString WithSeparator(const char* text, const QString& separator) {
    // Every comma is replaced, so "1,2,3" becomes "1.2.3" under the point.
    return QString::fromUtf8(text).replace(kComma, separator);
}

TEST(SystemSeparatorTest, FollowsTheLocaleTheProgramRunsUnder) {
    // Calls without a separator use the system one.
    EXPECT_EQ(SystemDecimalSeparator(), ExpectedSystemSeparator());
    EXPECT_EQ(FloatToText(1.5, kEditorFloatFormat),
              WithSeparator("1,5", ExpectedSystemSeparator()));
    EXPECT_EQ(TextToFloat(WithSeparator("2,25", ExpectedSystemSeparator())), 2.25);
}

struct FloatTextCase {
    double value;
    GeneralFormat format;
    const char* text;  // with "," as the separator
};

class FloatToTextTest : public testing::TestWithParam<FloatTextCase> {};

TEST_P(FloatToTextTest, UnderBothSeparators) {
    // Each table row is checked under the comma and again under the point.
    for (const QString& separator : {kComma, kPoint}) {
        EXPECT_EQ(FloatToText(GetParam().value, GetParam().format, separator),
                  WithSeparator(GetParam().text, separator))
            << GetParam().value << " with " << separator.toStdString();
    }
}

// The editor format uses 7 significant digits and a four-digit exponent: 23456789 becomes
// 2,345679E+0007, -12345.678 becomes -12345,68, both zeros print as 0, and infinities and NaN are
// in capitals.
INSTANTIATE_TEST_SUITE_P(
    EditorFormat, FloatToTextTest,
    testing::Values(FloatTextCase{1.5, kEditorFloatFormat, "1,5"},
                    FloatTextCase{0.1, kEditorFloatFormat, "0,1"},
                    FloatTextCase{0, kEditorFloatFormat, "0"},
                    FloatTextCase{-0.0, kEditorFloatFormat, "0"},
                    FloatTextCase{1234567, kEditorFloatFormat, "1234567"},
                    FloatTextCase{23456789, kEditorFloatFormat, "2,345679E+0007"},
                    FloatTextCase{0.000001, kEditorFloatFormat, "1E-0006"},
                    FloatTextCase{0.00001, kEditorFloatFormat, "0,00001"},
                    // Rounding decides the notation: these become 0.00001 and 10000000.
                    FloatTextCase{0.0000099999999, kEditorFloatFormat, "0,00001"},
                    FloatTextCase{9999999.6, kEditorFloatFormat, "1E+0007"},
                    FloatTextCase{-12345.678, kEditorFloatFormat, "-12345,68"},
                    FloatTextCase{1e-10, kEditorFloatFormat, "1E-0010"},
                    FloatTextCase{-1.25e300, kEditorFloatFormat, "-1,25E+0300"},
                    FloatTextCase{HUGE_VAL, kEditorFloatFormat, "INF"},
                    FloatTextCase{-HUGE_VAL, kEditorFloatFormat, "-INF"},
                    FloatTextCase{std::nan(""), kEditorFloatFormat, "NAN"}));

// The parameter-file format uses 15 significant digits and an unpadded exponent. 123456789012345
// has 15 digits and stays plain, while 16 digits switch to E+15.
INSTANTIATE_TEST_SUITE_P(
    IniFormat, FloatToTextTest,
    testing::Values(FloatTextCase{1.5, kIniFloatFormat, "1,5"},
                    FloatTextCase{0.1F, kIniFloatFormat, "0,100000001490116"},
                    FloatTextCase{120, kIniFloatFormat, "120"},
                    FloatTextCase{0.000001, kIniFloatFormat, "1E-6"},
                    FloatTextCase{1e20, kIniFloatFormat, "1E+20"},
                    FloatTextCase{123456789012345, kIniFloatFormat, "123456789012345"},
                    FloatTextCase{1234567890123456, kIniFloatFormat, "1,23456789012346E+15"},
                    FloatTextCase{FLT_MAX, kIniFloatFormat, "3,40282346638529E+38"},
                    FloatTextCase{-2147483648.0, kIniFloatFormat, "-2147483648"}));

// value is nullopt where the text must be rejected.
struct ParseCase {
    const char* text;  // with "," as the separator
    std::optional<double> value;
};

class TextToFloatTest : public testing::TestWithParam<ParseCase> {};

TEST_P(TextToFloatTest, UnderBothSeparators) {
    for (const QString& separator : {kComma, kPoint}) {
        const QString text = WithSeparator(GetParam().text, separator);
        EXPECT_EQ(TextToFloat(text, separator), GetParam().value) << text.toStdString();
    }
}

// Accepted: surrounding spaces, a leading plus, a bare leading or trailing separator, a lowercase
// e, and infinity in either case. Rejected: two separators, a dangling or lone exponent, trailing
// junk, a doubled sign, an inner space, a hex prefix, and 1E400, which is beyond double range.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextToFloatTest,
    testing::Values(ParseCase{"1,5", 1.5}, ParseCase{"-1,5E+3", -1500}, ParseCase{"2,5e-2", 0.025},
                    ParseCase{"1E-0006", 0.000001}, ParseCase{" 7 ", 7}, ParseCase{"+3", 3},
                    ParseCase{"5,", 5}, ParseCase{",5", 0.5},
                    ParseCase{"-2147483648", -2147483648.0}, ParseCase{"", std::nullopt},
                    ParseCase{",", std::nullopt}, ParseCase{"abc", std::nullopt},
                    ParseCase{"1,2,3", std::nullopt}, ParseCase{"1E", std::nullopt},
                    ParseCase{"E5", std::nullopt}, ParseCase{"1,5x", std::nullopt},
                    ParseCase{"--1", std::nullopt}, ParseCase{"1 5", std::nullopt},
                    ParseCase{"0x10", std::nullopt}, ParseCase{"1E400", std::nullopt},
                    ParseCase{"INF", HUGE_VAL}, ParseCase{"-inf", -HUGE_VAL}));

TEST(TextToFloatTest, TheOtherSeparatorIsNoNumber) {
    // A separator other than the one given is no number, and no digit grouping is accepted.
    EXPECT_EQ(TextToFloat(QStringLiteral("1.5"), kComma), std::nullopt);
    EXPECT_EQ(TextToFloat(QStringLiteral("1,5"), kPoint), std::nullopt);
    EXPECT_EQ(TextToFloat(QStringLiteral("1.234,5"), kComma), std::nullopt);
    EXPECT_EQ(TextToFloat(QStringLiteral("1.234,5"), kPoint), std::nullopt);
}

TEST(TextToFloatTest, NotANumberReadsBack) {
    const auto value = TextToFloat(QStringLiteral("NAN"), kComma);
    ASSERT_TRUE(value.has_value());
    // NaN never equals itself, so it is checked with isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(*value));
}

// Every single-precision value written with 15 digits reads back to the same value.
TEST(FloatRoundTripTest, SinglePrecisionValuesSurviveTheParameterFileFormat) {
    // 16777217.0F already rounds to 16777216 when compiled. FLT_MIN and denorm_min test the
    // smallest normal and subnormal floats, and FLT_MAX the largest.
    const float values[] = {0.1F,        1.0F / 3,    -2.5e-7F,
                            16777217.0F, 123456.789F, FLT_MAX,
                            -FLT_MAX,    FLT_MIN,     std::numeric_limits<float>::denorm_min(),
                            1e-5F,       9.99999e-6F};
    for (const QString& separator : {kComma, kPoint}) {
        for (const float value : values) {
            const QString text = FloatToText(value, kIniFloatFormat, separator);
            const auto back = TextToFloat(text, separator);
            ASSERT_TRUE(back.has_value()) << text.toStdString();
            // The comparison is made after conversion back to float, since 15 digits need not
            // reproduce the double exactly.
            EXPECT_EQ(static_cast<float>(*back), value) << text.toStdString();
        }
    }
}

struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> value;
};

class TextToIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(TextToIntegerTest, Converts) {
    EXPECT_EQ(TextToInteger(QString::fromUtf8(GetParam().text)), GetParam().value)
        << GetParam().text;
}

// The range is that of int32_t. The minimum is written as -2147483647 - 1 because the literal
// 2147483648 does not fit an int, and one past the maximum is rejected.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextToIntegerTest,
    testing::Values(IntegerCase{"120", 120}, IntegerCase{"-7", -7}, IntegerCase{"+5", 5},
                    IntegerCase{" 42 ", 42}, IntegerCase{"2147483647", 2147483647},
                    IntegerCase{"-2147483648", -2147483647 - 1},
                    IntegerCase{"2147483648", std::nullopt}, IntegerCase{"1,0", std::nullopt},
                    IntegerCase{"1.0", std::nullopt}, IntegerCase{"", std::nullopt},
                    IntegerCase{"-", std::nullopt}, IntegerCase{"abc", std::nullopt},
                    IntegerCase{"0x10", std::nullopt}, IntegerCase{"1 2", std::nullopt}));

TEST(IntegerTextTest, DecimalAndHexadecimal) {
    EXPECT_EQ(IntegerToText(-7), QStringLiteral("-7"));
    // The argument 4294967295 is above the int32 range, and it still comes out as written.
    EXPECT_EQ(IntegerToText(4294967295), QStringLiteral("4294967295"));
    EXPECT_EQ(IntegerToHex(0x0403, 8), QStringLiteral("00000403"));
    EXPECT_EQ(IntegerToHex(0xABCDEF12, 8), QStringLiteral("ABCDEF12"));
    // The width pads with zeros but never truncates: 0x1FF at width 2 keeps all three digits, and
    // hex digits are uppercase.
    EXPECT_EQ(IntegerToHex(0x1FF, 2), QStringLiteral("1FF"));
}

}  // namespace

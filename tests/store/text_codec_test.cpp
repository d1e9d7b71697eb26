// Conversions between the program's UTF-8 and the token's Windows-1251 text.

#include "store/text_codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A missing cp1251 value means the text has no Windows-1251 form at all, with no partial result.
// Both directions use this shape.
struct ToTokenCase {
    const char* what;
    std::string utf8;
    std::optional<std::string> cp1251;
};

// Malformed UTF-8 (a lone continuation byte, a cut character, an overlong form, a surrogate) fails
// in the same way as a character with no Windows-1251 form.
TEST(TextCodec, Utf8ToCp1251) {
    const std::vector<ToTokenCase> cases = {
        {"empty", "", std::string()},
        {"ASCII", "Board 17", std::string("Board 17")},
        {"NUL inside is kept", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"upper-case Cyrillic with Ё", "АБЯЁ", std::string("\xC0\xC1\xDF\xA8")},
        {"lower-case Cyrillic with ё", "абяё", std::string("\xE0\xE1\xFF\xB8")},
        {"euro, numero, guillemets", "€№«»", std::string("\x88\xB9\xAB\xBB")},
        {"Ukrainian and Belarusian letters", "ЇїЎў", std::string("\xAF\xBF\xA1\xA2")},
        {"CJK character has no form", "Плата 日", std::nullopt},
        {"emoji has no form", "ok \xF0\x9F\x98\x80", std::nullopt},
        {"Latin letter with diacritic has no form", "\xC3\xA9", std::nullopt},
        {"lone continuation byte", "a\x80", std::nullopt},
        {"text cut inside a character", "\xD0", std::nullopt},
        {"overlong encoding of '/'", "\xC0\xAF", std::nullopt},
        {"encoded surrogate", "\xED\xA0\x80", std::nullopt},
        {"raw Windows-1251 byte is not UTF-8", "\xCF\xF0", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251);
    }
}

TEST(TextCodec, Cp1251ToUtf8) {
    // Here cp1251 is the input and is set in every case; utf8 is the expected output.
    const std::vector<ToTokenCase> cases = {
        {"empty", "", std::string()},
        {"ASCII", "Board 17", std::string("Board 17")},
        {"Cyrillic", "Привет", std::string("\xCF\xF0\xE8\xE2\xE5\xF2")},
        {"undefined byte 0x98 alone", "\xEF\xBF\xBD", std::string("\x98")},
        {"undefined byte between letters", "Я\xEF\xBF\xBDя\xEF\xBF\xBD",
         std::string("\xDF\x98\xFF\x98")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Cp1251ToUtf8(*c.cp1251), c.utf8);
    }
}

// Every byte but 0x98 is a character; each comes back unchanged through UTF-8, also in a text
// much longer than one conversion step.
TEST(TextCodec, EveryDefinedByteRoundTrips) {
    std::string all;
    // Builds 255 bytes: 0x00 to 0xFF without 0x98.
    for (int b = 0; b < 256; ++b) {
        if (b != 0x98) all += static_cast<char>(b);
    }
    std::string text;
    // Twenty copies give 5100 bytes.
    for (int i = 0; i < 20; ++i) text += all;

    const std::string utf8 = Cp1251ToUtf8(text);
    // No replacement character means each of the 255 bytes had its own mapping.
    EXPECT_EQ(utf8.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(Utf8ToCp1251(utf8), text);
}

TEST(TextCodec, ReplacementCharacterHasNoTokenForm) {
    // The decoding of 0x98 is one-way: U+FFFD does not encode back to 0x98.
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8("\x98")), std::nullopt);
}

}  // namespace

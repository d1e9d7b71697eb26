/*
 * Checks how Token::FileInfo reads the answer to a SELECT. Each answer is built as a 62 template
 * of one-byte-length entries, followed by the status word. parseAnswer sends that answer through a
 * canned command and hands it to FileInfo::fromSelectAnswer. The tests check that every field is
 * read and that what encode writes parses back. They also cover optional and lenient parts. A
 * table of malformed answers, and one oversized buffer given straight to FileInfo::parse, must
 * each raise BadBuffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/card.h"
#include "card/file_info.h"
#include "tests/card/canned_select.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Status word 90 00, appended after the template of every well-formed answer.
const Bytes kOk = {0x90, 0x00};

// Joins the parts in the order given; an empty list yields an empty vector.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A 36-byte rules value as tag 86 carries it (mask, 7 conditions, 7 arguments).
Bytes rulesValue(std::uint8_t mask) {
    // Layout: mask at byte 0, the condition of rule i at byte 1+i, and the argument of rule i in
    // the four bytes from 8+4i, low byte first. So byte 12 = 02 reads as rule 1 argument 2, and
    // byte 35 = A0 reads as rule 6 argument 0xA0000000.
    Bytes v(36, 0x00);
    v[0] = mask;
    v[2] = 0x01;           // rule 1: user PIN
    v[8 + 4] = 0x02;       // rule 1 argument 2
    v[7] = 0xFF;           // rule 6: never
    v[8 + 24 + 3] = 0xA0;  // rule 6 argument, high byte
    return v;
}

// The length is written as a single byte, which covers every value built here (at most 36 bytes).
Bytes entry(std::uint8_t tag, const Bytes& value) {
    return concat({{tag, static_cast<std::uint8_t>(value.size())}, value});
}

// 62 L content 90 00.
Bytes answerWith(const Bytes& content) {
    // The template length is also a single byte, counting only the content and not the status
    // word.
    return concat({{0x62, static_cast<std::uint8_t>(content.size())}, content, kOk});
}

// The canned command is transmitted over a card built with context 0 and never connected.
// fromSelectAnswer then parses the answer that the command holds.
Token::FileInfo parseAnswer(const Bytes& answer) {
    cardtest::CannedSelect select(answer);
    Token::Card unconnected(0);
    select.transmit(unconnected);
    return Token::FileInfo::fromSelectAnswer(select);
}

// Two-byte numbers are read low byte first. Size 54 01 gives 0x0154 (340), and FileId 01 20 gives
// 0x2001. Descriptor 01 00 marks a data file.
TEST(FileInfoParse, ReadsEveryField) {
    const Bytes answer =
        answerWith(concat({entry(0x80, {0x54, 0x01}), entry(0x82, {0x01, 0x00}),
                           entry(0x83, {0x01, 0x20}), entry(0x86, rulesValue(0x42))}));
    const Token::FileInfo info = parseAnswer(answer);
    EXPECT_EQ(info.size, 0x0154);
    EXPECT_EQ(info.descriptor[0], 0x01);
    EXPECT_EQ(info.descriptor[1], 0x00);
    EXPECT_EQ(info.fileId, 0x2001);
    EXPECT_TRUE(info.isDataFile());
    EXPECT_EQ(info.rules.mask, 0x42);
    EXPECT_EQ(info.rules.rules[1].condition, 0x01);
    EXPECT_EQ(info.rules.rules[1].argument, 2u);
    EXPECT_EQ(info.rules.rules[6].condition, 0xFF);
    EXPECT_EQ(info.rules.rules[6].argument, 0xA0000000u);
}

// encode already yields the whole 62 template, so only 90 00 is appended. A directory (3F00, rules
// level 3) and a 340-byte data file (1000, level 1) must both come back with equal fields and
// equal rule encodings.
TEST(FileInfoParse, WhatCreateFileSendsParsesBack) {
    const Token::FileInfo dir(0x3F00, Token::AccessRules(3));
    const Token::FileInfo file(0x1000, Token::AccessRules(1), 340);
    for (const Token::FileInfo& original : {dir, file}) {
        const auto encoded = original.encode();
        const Token::FileInfo back =
            parseAnswer(concat({Bytes(encoded.begin(), encoded.end()), kOk}));
        EXPECT_EQ(back.fileId, original.fileId);
        EXPECT_EQ(back.size, original.size);
        EXPECT_EQ(back.descriptor[0], original.descriptor[0]);
        EXPECT_EQ(back.isDataFile(), original.isDataFile());
        EXPECT_EQ(back.rules.encode(), original.rules.encode());
    }
}

TEST(FileInfoParse, OptionalAndLenientParts) {
    const Bytes rules = entry(0x86, rulesValue(0xC2));
    // No tag 80: size 0. Mask C2 reads as 42.
    Token::FileInfo info = parseAnswer(
        answerWith(concat({entry(0x82, {0x38, 0x00}), entry(0x83, {0x00, 0x3F}), rules})));
    // Descriptor 38 00 is not a data file, and FileId 00 3F reads as 0x3F00.
    EXPECT_EQ(info.size, 0);
    EXPECT_EQ(info.rules.mask, 0x42);
    EXPECT_FALSE(info.isDataFile());

    // A one-byte descriptor gets 0 as its second byte; unknown tags are skipped; the first of
    // two FileIds counts.
    info = parseAnswer(
        answerWith(concat({entry(0x8A, {0x05}), entry(0x82, {0x01}), entry(0x83, {0x01, 0x10}),
                           entry(0x83, {0x02, 0x10}), rules})));
    // Entry 8A is skipped, and the one-byte descriptor 01 is padded with 00. The first FileId 01
    // 10 gives 0x1001; the second (0x1002) is ignored.
    EXPECT_EQ(info.descriptor[0], 0x01);
    EXPECT_EQ(info.descriptor[1], 0x00);
    EXPECT_EQ(info.fileId, 0x1001);
}

// name becomes the suffix of the instantiated test's name, so each malformed answer is reported on
// its own.
struct BadCase {
    std::string name;
    Bytes answer;
};

class FileInfoBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(FileInfoBad, RaisesBadBuffer) {
    EXPECT_THROW(parseAnswer(GetParam().answer), Token::BadBuffer);
}

// Valid entries of 4, 4 and 38 bytes, 46 (0x2E) in all. The length cases below claim 0x2F and
// 0x2D, one byte off either way.
const Bytes kDescriptor = entry(0x82, {0x01, 0x00});
const Bytes kFileId = entry(0x83, {0x00, 0x10});
const Bytes kRules = entry(0x86, rulesValue(0x42));

// The last argument names each instance after its BadCase.name. The cases cover a missing
// template, missing or short required entries, template lengths that disagree with the data, and
// entries that run past the template's end.
INSTANTIATE_TEST_SUITE_P(
    Answers, FileInfoBad,
    ::testing::Values(
        BadCase{"StatusWordOnly", kOk}, BadCase{"Empty", {}},
        BadCase{"OneDataByte", {0x62, 0x90, 0x00}},
        BadCase{"MissingFileId", {0x62, 0x04, 0x82, 0x02, 0x38, 0x00, 0x90, 0x00}},
        BadCase{"MissingDescriptor", answerWith(concat({kFileId, kRules}))},
        BadCase{"MissingRules", answerWith(concat({kDescriptor, kFileId}))},
        BadCase{"NotTemplate", concat({{0x6F, 0x04}, kFileId, kOk})},
        BadCase{"LengthLongerThanData", concat({{0x62, 0x2F}, kDescriptor, kFileId, kRules, kOk})},
        BadCase{"LengthShorterThanData", concat({{0x62, 0x2D}, kDescriptor, kFileId, kRules, kOk})},
        BadCase{"ShortRules",
                answerWith(concat({kDescriptor, kFileId, entry(0x86, Bytes(35, 0x00))}))},
        BadCase{"ShortFileId", answerWith(concat({kDescriptor, entry(0x83, {0x10}), kRules}))},
        BadCase{"EmptyDescriptor", answerWith(concat({entry(0x82, {}), kFileId, kRules}))},
        BadCase{"ShortSize",
                answerWith(concat({entry(0x80, {0x05}), kDescriptor, kFileId, kRules}))},
        // The rules entry claims more bytes than the template holds: not found, not overread.
        BadCase{"EntryRunsPastTemplate",
                answerWith(concat({kDescriptor, kFileId, {0x86, 0x28}, Bytes(36, 0x00)}))},
        // Every required tag comes first; an entry after them runs past the template and
        // would hide the size behind it, which would then read as 0.
        BadCase{"EntryAfterRequiredTagsRunsPastTemplate",
                answerWith(concat({kDescriptor, kFileId, kRules, {0x85, 0x09, 0x00}}))},
        BadCase{
            "TagWithoutLengthAtTheEnd",
            answerWith(concat({kDescriptor, kFileId, kRules, entry(0x80, {0x54, 0x01}), {0x85}}))}),
    [](const auto& info) { return info.param.name; });

TEST(FileInfoParse, DataLengthBeyond256IsRefused) {
    // A command's answer buffer holds at most 256 data bytes; the parser itself refuses more.
    Bytes data = concat({{0x62, 0xFF}, kDescriptor, kFileId, kRules});
    // The template claims 0xFF bytes, and the buffer is padded with zeros to 257, one more than an
    // answer buffer holds.
    data.resize(257, 0x00);
    EXPECT_THROW(Token::FileInfo::parse(data.data(), 257), Token::BadBuffer);
}

}  // namespace

// The mapping from reader names to lock files: safe, distinct and stable.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "card/rtmutex.h"

namespace {

constexpr char kDir[] = "/run/lock/";

std::string fileNameOf(const std::string& reader) {
    const std::string path = Token::lockFilePathFor(reader);
    EXPECT_EQ(path.rfind(kDir, 0), 0u) << path;
    return path.substr(std::string(kDir).size());
}

bool onlySafeCharacters(const std::string& name) {
    for (unsigned char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '%' ||
                        c == '~';
        if (!ok) return false;
    }
    return true;
}

const std::string kLong(300, 'x');

// Names that break naive mappings: path syntax, escapes that collide with the encoding,
// names past the length limit that differ only at the end, non-ASCII bytes.
const std::vector<std::string> kHostileNames = {
    "",
    ".",
    "..",
    "../../etc/passwd",
    "a/b",
    "a%2Fb",
    "a%2fb",
    "a b",
    "a_b",
    "a~b",
    "line\nbreak",
    "\x7f\x01",
    "Считыватель 0",                     // UTF-8
    "\xd1\xf7\xe8\xf2\xfb\xe2\xe0\xf2",  // Windows-1251
    kLong,
    kLong + "y",
    kLong + "z",
    "/" + kLong + "/..",
    std::string(5000, '/'),
};

TEST(LockNaming, LockNameIsThePrefixFollowedByTheReaderName) {
    EXPECT_EQ(Token::lockNameFor("Virtual Reader 0 00 00"),
              "{0AA3A046-78FE-419d-B81A-F83FBA8BE21A} Token Mutex_Virtual Reader 0 00 00");
}

// Every program on the machine must arrive at the same file for a reader, now and later.
TEST(LockNaming, FileNamesAreStable) {
    EXPECT_EQ(Token::lockFilePathFor("Virtual Reader 0 00 00"),
              "/run/lock/%7B0AA3A046-78FE-419d-B81A-F83FBA8BE21A%7D%20Token%20Mutex_Virtual%20"
              "Reader%200%2000%2000");
    EXPECT_EQ(Token::lockFilePathFor("/dev/bus/usb/001/" + kLong),
              "/run/lock/%7B0AA3A046-78FE-419d-B81A-F83FBA8BE21A%7D%20Token%20Mutex_%2Fdev%2Fbus%"
              "2Fusb%2F001%2Fxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx~"
              "F6FBF299369860B260A45B12E47F2E3238F3BD1B2A04B7D27EA564E81DDB6A29");
}

TEST(LockNaming, HostileNamesMapToSafeDistinctFileNames) {
    std::set<std::string> seen;
    for (const std::string& reader : kHostileNames) {
        SCOPED_TRACE(reader.size() > 40 ? reader.substr(0, 40) + "..." : reader);
        const std::string name = fileNameOf(reader);
        EXPECT_FALSE(name.empty());
        EXPECT_NE(name, ".");
        EXPECT_NE(name, "..");
        EXPECT_LE(name.size(), 200u);
        EXPECT_TRUE(onlySafeCharacters(name)) << name;
        EXPECT_TRUE(seen.insert(name).second) << "shared with another reader: " << name;
    }
}

}  // namespace

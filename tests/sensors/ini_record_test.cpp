// Sensor records in parameter files: the file's text, loading under either separator, what a
// save keeps and removes, and the files themselves.

#include "sensors/records/ini_record.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "sensors/records/sensor_words.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Every conversion takes the decimal separator explicitly, and most tests run under both.
const QString kComma = QStringLiteral(",");
const QString kPoint = QStringLiteral(".");

// A scratch directory of its own for each test.
class IniFileTest : public testing::Test {
  protected:
    std::string path(const std::string& name) const { return (directory_ / name).string(); }

    // Binary mode avoids newline translation, so file text is compared byte for byte.
    static void write(const std::string& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Names in the directory, so that a stray temporary file shows.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // scratch_ is declared before directory_, so it is constructed first, and directory_ can take
    // its path.
    rig::ScratchFolder scratch_{"ini_record_test"};
    fs::path directory_{scratch_.path()};
};

// Two integer words and one float word; as text this is "2=1", "4=120" and "29=1,5" under the
// comma.
SensorRecord ThreeWords() {
    SensorRecord record;
    record.setIntWord(2, 1);
    record.setIntWord(4, 120);
    record.setFloatWord(29, 1.5F);
    return record;
}

TEST(IniTextTest, NewFileHoldsTheSectionAndOneLinePerNonzeroWord) {
    // Lines come in word order, each float uses the given separator, and zero words get no line.
    EXPECT_EQ(IniTextWithRecord("", ThreeWords(), kComma), "[Parameters]\n2=1\n4=120\n29=1,5\n");
    EXPECT_EQ(IniTextWithRecord("", ThreeWords(), kPoint), "[Parameters]\n2=1\n4=120\n29=1.5\n");

    SensorRecord record;
    record.setFloatWord(30, 0.1F);
    record.setIntWord(84, -7);
    // 0.1F is not exactly 0.1, and its value written with 15 significant digits is
    // 0,100000001490116.
    EXPECT_EQ(IniTextWithRecord("", record, kComma), "[Parameters]\n30=0,100000001490116\n84=-7\n");
}

// Floats that are zero or not a number but not all zero bits are written as their bits.
TEST(IniTextTest, NegativeZeroAndNotANumberAreWrittenAsIntegers) {
    SensorRecord record;
    // 0x80000000 is the bits of -0.0 and 0x7FC00000 a quiet NaN; each is written as its bits read
    // as a signed 32-bit integer, giving -2147483648 and 2143289344.
    record.setWordBits(31, 0x80000000U);
    record.setWordBits(32, 0x7FC00000U);
    EXPECT_EQ(IniTextWithRecord("", record, kComma),
              "[Parameters]\n31=-2147483648\n32=2143289344\n");
    // Loading back reads "-2147483648" as a float value rather than as bits, so word 31 becomes
    // -2147483648.0F, not -0.0.
    const auto loaded = RecordFromIniText(*IniTextWithRecord("", record, kComma), kComma);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->floatWord(31), -2147483648.0F);
}

TEST(IniTextTest, LoadsUnderEitherSeparator) {
    for (const char* text :
         {"[Parameters]\n2=1\n4=120\n29=1,5\n", "[Parameters]\n2=1\n4=120\n29=1.5\n"}) {
        for (const QString& separator : {kComma, kPoint}) {
            EXPECT_EQ(RecordFromIniText(text, separator), ThreeWords())
                << text << " with " << separator.toStdString();
        }
    }
}

TEST(IniTextTest, SectionNamesIgnoreCase) {
    // The section name matches regardless of case.
    EXPECT_EQ(RecordFromIniText("[PARAMETERS]\n2=1\n4=120\n29=1,5\n", kComma), ThreeWords());
    // Saving into a file whose section is spelt otherwise uses that section.
    EXPECT_EQ(IniTextWithRecord("[parameters]\n4=5\n", ThreeWords(), kComma),
              "[parameters]\n4=120\n2=1\n29=1,5\n");
}

TEST(IniTextTest, KeysOneThreeAndNineteenAreNotLoaded) {
    // Of the five keys, only 0 and 84 end up in the record.
    const auto record = RecordFromIniText("[Parameters]\n0=5\n1=5\n3=7\n19=9\n84=9\n", kPoint);
    ASSERT_TRUE(record.has_value());
    SensorRecord expected;
    expected.setIntWord(0, 5);
    expected.setIntWord(84, 9);
    EXPECT_EQ(*record, expected);
}

TEST(IniTextTest, IntegerValuesThatAreNoIntegersLoadAsZero) {
    // Each bad value leaves word 4 at zero. 99999999999 is outside the 32-bit range, and the
    // following key 5 still loads, so one bad value does not stop the rest.
    for (const char* value : {"abc", "1,5", "1.5", "99999999999", ""}) {
        const auto record =
            RecordFromIniText(std::string("[Parameters]\n4=") + value + "\n5=6\n", kComma);
        ASSERT_TRUE(record.has_value()) << value;
        EXPECT_EQ(record->intWord(4), 0) << value;
        EXPECT_EQ(record->intWord(5), 6) << value;
    }
}

// text is nullopt when the key is missing; value is what ReadIniFloat must return.
struct FloatValueCase {
    std::optional<std::string> text;
    double value;
};

class ReadIniFloatTest : public testing::TestWithParam<FloatValueCase> {};

TEST_P(ReadIniFloatTest, UnderBothSeparators) {
    for (const QString& separator : {kComma, kPoint}) {
        // Missing or empty text gives the default passed in, here -1.
        EXPECT_EQ(ReadIniFloat(GetParam().text, -1, separator), GetParam().value)
            << GetParam().text.value_or("(missing)") << " with " << separator.toStdString();
    }
}

// A remark after a space is ignored. "12,5(x)" loses ",5" with the remark, while "(12,5)" and "5("
// keep nothing and give 0, not the default. Mixed separators give 0, and overlong digits round to
// the nearest double.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadIniFloatTest,
    testing::Values(FloatValueCase{std::nullopt, -1}, FloatValueCase{"", -1},
                    FloatValueCase{"1,5", 1.5}, FloatValueCase{"1.5", 1.5},
                    FloatValueCase{"12,5 (old value)", 12.5}, FloatValueCase{"12.5 (x)", 12.5},
                    // The character in front of "(" goes with the remark.
                    FloatValueCase{"12,5(x)", 12}, FloatValueCase{"(12,5)", 0},
                    FloatValueCase{"5(", 0}, FloatValueCase{"abc", 0}, FloatValueCase{"1.234,5", 0},
                    FloatValueCase{"-2,5E-3", -0.0025},
                    FloatValueCase{"-2147483648", -2147483648.0},
                    FloatValueCase{"1,2345678901234567890123456789012345678901234567890123456789"
                                   "01234567890123456789012345678901234567890123456789",
                                   1.2345678901234567}));

TEST(IniTextTest, TextWithoutTheSectionOrWithZeroBytesIsNoRecord) {
    EXPECT_EQ(RecordFromIniText("", kComma), std::nullopt);
    EXPECT_EQ(RecordFromIniText("[Other]\n4=120\n", kComma), std::nullopt);
    // The length argument keeps the zero byte, at which a plain C string would end; a zero byte in
    // existing text also makes IniTextWithRecord refuse.
    EXPECT_EQ(RecordFromIniText(std::string("[Parameters]\n4=1\0\n5=2\n", 20), kComma),
              std::nullopt);
    EXPECT_EQ(IniTextWithRecord(std::string("[Other]\nx=1\0\n", 13), ThreeWords(), kComma),
              std::nullopt);
}

// Every word nonzero and not a float that is zero or not a number: all come back but 1, 3, 19.
TEST(IniTextTest, FullRecordComesBack) {
    SensorRecord record;
    // Integer words get distinct nonzero values alternating in sign; float words get multiples of
    // 0.37, also alternating in sign.
    for (int word = 0; word < SensorRecord::kWordCount; ++word) {
        if (KindOfWord(word) == WordKind::Float) {
            record.setFloatWord(word, (word % 2 ? -1.0F : 1.0F) * 0.37F * static_cast<float>(word));
        } else {
            record.setIntWord(word, (word % 2 ? -1 : 1) * (word * 1000003 + 1));
        }
    }
    SensorRecord expected = record;
    // Words 1, 3 and 19 are written but never loaded, so they come back as zero.
    for (const int word : {1, 3, 19}) expected.setIntWord(word, 0);
    for (const QString& separator : {kComma, kPoint}) {
        const auto text = IniTextWithRecord("", record, separator);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(RecordFromIniText(*text, separator), expected);
    }
}

TEST_F(IniFileTest, SavedFileLoadsBackUnderTheOtherSeparator) {
    const std::string file = path("sensor.ini");
    ASSERT_TRUE(SaveRecordToIniFile(file, ThreeWords(), kComma));
    EXPECT_EQ(read(file), "[Parameters]\n2=1\n4=120\n29=1,5\n");
    SensorRecord loaded;
    // The file was saved with the comma, but loading with the point still succeeds, because the
    // loader accepts either separator.
    ASSERT_TRUE(LoadRecordFromIniFile(file, loaded, kPoint));
    EXPECT_EQ(loaded, ThreeWords());
}

TEST_F(IniFileTest, SaveKeepsOtherSectionsCommentsAndKeys) {
    const std::string file = path("shared.ini");
    write(file,
          "; made by hand\n[Other]\nx = 1\n\n; the sensor\n[Parameters]\n; calibrated\n4=99\n"
          "Note=keep me\n85=3\n[Tail]\ny=2\n; last words\n");
    // Comments, other sections and keys that are no words of the record survive. "x = 1" comes
    // back as "x=1", and key 4 gets its new value below its comment.
    ASSERT_TRUE(SaveRecordToIniFile(file, ThreeWords(), kComma));
    const std::string text = read(file);
    for (const char* kept :
         {"; made by hand\n", "[Other]\nx=1\n", "; the sensor\n[Parameters]\n",
          "; calibrated\n4=120\n", "Note=keep me\n", "85=3\n", "[Tail]\ny=2\n", "; last words\n"}) {
        EXPECT_NE(text.find(kept), std::string::npos) << kept << " missing from\n" << text;
    }
    // The old value 99 of word 4 is gone from the whole file.
    EXPECT_EQ(text.find("99"), std::string::npos) << text;
}

// A word that is 0 now loses its old key; otherwise loading would bring the old value back.
TEST_F(IniFileTest, SaveRemovesTheKeysOfZeroWords) {
    const std::string file = path("old.ini");
    write(file, "[Parameters]\n2=1\n30=2,5\n60=8\n");
    SensorRecord record;
    record.setIntWord(2, 1);
    ASSERT_TRUE(SaveRecordToIniFile(file, record, kComma));
    // Keys 30 and 60 are removed because those words are zero in the record; key 2 stays.
    EXPECT_EQ(read(file), "[Parameters]\n2=1\n");
    SensorRecord loaded;
    ASSERT_TRUE(LoadRecordFromIniFile(file, loaded, kComma));
    EXPECT_EQ(loaded, record);
}

// What was saved can be loaded, also when nothing but the section is written.
TEST_F(IniFileTest, AllZeroRecordLeavesTheSection) {
    const std::string file = path("zero.ini");
    ASSERT_TRUE(SaveRecordToIniFile(file, SensorRecord(), kComma));
    // The section header alone is enough for the load below to succeed; text without the section
    // loads as no record.
    EXPECT_EQ(read(file), "[Parameters]\n");
    // The destination starts nonzero, which shows that a load sets every word, not only those
    // whose keys are present.
    SensorRecord loaded = ThreeWords();
    ASSERT_TRUE(LoadRecordFromIniFile(file, loaded, kComma));
    EXPECT_EQ(loaded, SensorRecord());
}

// A load that fails leaves the destination as it was: a wrongly chosen file must not become
// an all-zero record that is then written over a sensor.
TEST_F(IniFileTest, LoadFailsForFilesThatHoldNoRecord) {
    write(path("other.ini"), "[Other]\n4=120\n");
    write(path("binary.ini"), std::string("[Parameters]\n4=1\0", 18));
    // Covers a missing file, a wrong section, a zero byte, a directory, a FIFO and an empty name.
    fs::create_directory(path("folder.ini"));
    // Nobody writes to the FIFO: opening it for reading must not wait for a writer.
    ASSERT_EQ(::mkfifo(path("fifo.ini").c_str(), 0600), 0);
    for (const char* name :
         {"missing.ini", "other.ini", "binary.ini", "folder.ini", "fifo.ini", ""}) {
        SensorRecord destination = ThreeWords();
        // The empty name is passed as "", since path("") would name the scratch directory itself.
        EXPECT_FALSE(LoadRecordFromIniFile(name[0] ? path(name) : "", destination, kComma)) << name;
        EXPECT_EQ(destination, ThreeWords()) << name;
    }
}

TEST_F(IniFileTest, SaveFailsWhereNoFileCanBeWritten) {
    fs::create_directory(path("folder.ini"));
    EXPECT_FALSE(SaveRecordToIniFile(path("folder.ini"), ThreeWords(), kComma));
    EXPECT_FALSE(SaveRecordToIniFile(path("no/such/dir.ini"), ThreeWords(), kComma));
    EXPECT_FALSE(SaveRecordToIniFile("", ThreeWords(), kComma));
    // No failed save leaves a file or temporary behind; only the directory the test made remains.
    EXPECT_EQ(entries(), std::vector<std::string>{"folder.ini"});
}

// A full disk mid-save (here a file size limit) leaves the old file whole and no temporary.
TEST_F(IniFileTest, FailedWriteLeavesTheOldFile) {
    const std::string file = path("big.ini");
    std::string old = "[Other]\n";
    // 200 lines of about 20 bytes make the old file far larger than the 1000-byte limit set below,
    // so rewriting it must fail part way.
    for (int i = 0; i < 200; ++i) old += "key" + std::to_string(i) + "=some value\n";
    old += "[Parameters]\n4=1\n";
    write(file, old);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered. It and the signal handler are restored before any check, so
    // test output is not cut short.
    limited.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved_ok = SaveRecordToIniFile(file, ThreeWords(), kComma);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(read(file), old);
    // Besides the unchanged old file, no temporary remains.
    EXPECT_EQ(entries(), std::vector<std::string>{"big.ini"});
}

TEST_F(IniFileTest, SaveKeepsPermissionsAndFollowsLinks) {
    const std::string file = path("target.ini");
    write(file, "[Parameters]\n4=1\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    fs::create_symlink(file, path("link.ini"));

    // Saving through the link rewrites the target, keeps the link a link, and keeps the target's
    // 0640 mode.
    ASSERT_TRUE(SaveRecordToIniFile(path("link.ini"), ThreeWords(), kComma));
    EXPECT_TRUE(fs::is_symlink(path("link.ini")));
    EXPECT_EQ(read(file), "[Parameters]\n4=120\n2=1\n29=1,5\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.ini", "target.ini"}));
}

TEST_F(IniFileTest, NewFileGetsThePermissionsTheUmaskAllows) {
    // With umask 022 a new file ends up at mode 0644. The old mask is restored before any check.
    const mode_t previous = ::umask(022);
    const bool saved = SaveRecordToIniFile(path("new.ini"), ThreeWords(), kComma);
    ::umask(previous);
    ASSERT_TRUE(saved);
    EXPECT_EQ(fs::status(path("new.ini")).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

}  // namespace

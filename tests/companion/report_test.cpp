// report through the real program: the PDF's text (pdftotext), its fonts and pages, the HTML
// form, --against, and what happens when the token cannot be read.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sensors/records/sensor_ids.h"
#include "store/files.h"
#include "store/session.h"
#include "tests/companion/companion_fixture.h"

namespace companiontest {
namespace {

// The number text of the report follows the locale the program runs under.
class ScopedLocale {
  public:
    // Any LC_ALL already set is saved first so the destructor can put it back; setenv with
    // overwrite 1 then replaces it for the rest of this process and the programs it starts while
    // this object lives.
    explicit ScopedLocale(const char* locale) {
        if (const char* old = std::getenv("LC_ALL")) old_ = old;
        ::setenv("LC_ALL", locale, 1);
    }
    // A saved value that was empty counts as none, so LC_ALL is then unset rather than set to an
    // empty string.
    ~ScopedLocale() {
        if (old_.empty()) {
            ::unsetenv("LC_ALL");
        } else {
            ::setenv("LC_ALL", old_.c_str(), 1);
        }
    }

  private:
    std::string old_;
};

// Runs the command through the shell and returns all it wrote on standard output. If popen fails
// the result is empty, and the exit status is ignored, so a failing tool shows only as missing
// text.
std::string commandOutput(const std::string& command) {
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[4096];
    // Reads 4096-byte blocks until fread returns 0 at the end of the stream or on an error;
    // exactly n bytes of each block are appended.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

std::string pdfText(const std::string& pdf) {
    // The path is wrapped in single quotes for the shell, and "-" sends the extracted text to
    // standard output, where commandOutput collects it.
    return commandOutput("pdftotext -enc UTF-8 '" + pdf + "' -");
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    // The whole file is read at once; a file that cannot be opened gives an empty string.
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path) {
    struct stat status {};
    // True for anything stat can reach, a folder included.
    return ::stat(path.c_str(), &status) == 0;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Each search starts one past the last match, so overlapping matches count: "aaa" holds "aa"
    // twice.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

void writeSensor(FileId board, SensorId sensor, const SensorRecord& record) {
    SetDiagnosticStreams(nullptr, nullptr);
    // ASSERT_TRUE in a void helper returns only from this helper on failure; the calling test goes
    // on.
    ASSERT_TRUE(
        WriteDataFile(FilePath{board, sensor}, record.bytes().data(), record.bytes().size(), 0));
}

// One locale to run under, and the text the report must show there for two sample values; comma or
// point follows that locale's decimal separator.
struct LocaleCase {
    const char* locale;
    const char* vAir;  // word 29 of every sample record, 0.1
    const char* high;  // word 35 of sample record 2, 5.5
};

TEST_F(CompanionTest, ReportHoldsTheTokenEverySensorAndTheLocalesNumberText) {
    plug(0, SourceState(0x1A2B3C4D));
    for (const LocaleCase& test :
         {LocaleCase{"ru_RU.UTF-8", "0,1", "5,5"}, LocaleCase{"C", "0.1", "5.5"}}) {
        SCOPED_TRACE(test.locale);
        const ScopedLocale locale(test.locale);
        // Each locale gets files of its own, so the second pass never meets an existing report,
        // which would need --force.
        const std::string pdf = file(std::string("report-") + test.locale + ".pdf");
        const std::string html = file(std::string("report-") + test.locale + ".html");
        // The PDF names the token by reader number with -o, the HTML by its ID with --output; the
        // file's extension picks the format.
        const TokenctlRun pdfRun = RunTokenctl({"report", "0", "-o", pdf});
        ASSERT_EQ(pdfRun.status, 0) << pdfRun.err;
        // A successful run must also write nothing to standard error.
        EXPECT_EQ(pdfRun.err, "");
        const TokenctlRun htmlRun = RunTokenctl({"report", "0x1A2B3C4D", "--output", html});
        ASSERT_EQ(htmlRun.status, 0) << htmlRun.err;

        // The same checks run on the PDF's extracted text and on the raw HTML, so both forms must
        // carry the same wording and numbers.
        for (const std::string& text : {pdfText(pdf), fileText(html)}) {
            EXPECT_NE(text.find("0x1A2B3C4D"), std::string::npos);
            EXPECT_NE(text.find(kSourceName), std::string::npos);
            EXPECT_NE(text.find("Плата 5, датчик ЗКВ700.00"), std::string::npos);
            EXPECT_NE(text.find("Плата 5, датчик 1 - ЗКВ700.22"), std::string::npos);
            EXPECT_NE(text.find("Плата 12, датчик 4 - ЗКВ700.22"), std::string::npos);
            EXPECT_NE(text.find("Настроечные"), std::string::npos);
            EXPECT_NE(text.find("8. vAir"), std::string::npos);
            EXPECT_NE(text.find(test.high), std::string::npos);
            // An exact count: the text may not also appear elsewhere, not even inside another
            // number.
            EXPECT_EQ(occurrences(text, test.vAir), 3u);   // one per sensor
            EXPECT_EQ(text.find("≠"), std::string::npos);  // nothing compared, nothing marked
        }
        // One page for the token and its table, then one per sensor; numbered in the footer.
        const std::string text = pdfText(pdf);
        // With page 4 of 4 present and no page 5, the PDF has exactly the token page plus three
        // sensor pages.
        EXPECT_NE(text.find("стр. 1 из 4"), std::string::npos);
        EXPECT_NE(text.find("стр. 4 из 4"), std::string::npos);
        EXPECT_EQ(text.find("стр. 5 из"), std::string::npos);
    }
}

TEST_F(CompanionTest, ReportEmbedsItsFontsOnA4Pages) {
    plug(0, SourceState(0x00000091));
    const std::string pdf = file("fonts.pdf");
    ASSERT_EQ(RunTokenctl({"report", "0", "-o", pdf}).status, 0);
    // pdffonts prints two header lines and then one line per font, so fonts start at index 2; the
    // ASSERT_GT demands at least one.
    const std::vector<std::string> fonts = Lines(commandOutput("pdffonts '" + pdf + "'"));
    ASSERT_GT(fonts.size(), 2u);
    for (std::size_t line = 2; line < fonts.size(); ++line) {
        SCOPED_TRACE(fonts[line]);
        EXPECT_NE(fonts[line].find("DejaVuSans"), std::string::npos);
        EXPECT_NE(fonts[line].find(" yes "), std::string::npos);  // embedded
    }
    // pdfinfo states the page size with its paper name in brackets.
    EXPECT_NE(commandOutput("pdfinfo '" + pdf + "'").find("(A4)"), std::string::npos);
}

TEST_F(CompanionTest, ReportAgainstABackupMarksExactlyTheChangedValues) {
    plug(0, SourceState(0x000000A0));
    const std::string backup = file("before.json");
    // The backup is taken before any sensor file changes, so it keeps the values the report later
    // compares with.
    ASSERT_EQ(RunTokenctl({"backup", "0", backup}).status, 0);
    // Sensor 0x2000 changes: vAir (its page only), RefLimit (also in the table on page 1) and
    // word 70, which the editor does not show; sensor 0x1001's file grows to 400 bytes with
    // the same record; board 5 gains sensor 0x2005.
    SensorRecord changed = SampleRecord(2);
    changed.setFloatWord(29, 2.5f);
    changed.setIntWord(10, 333);
    changed.setIntWord(70, 5);
    writeSensor(kBoard, 0x2000, changed);
    const SensorRecord first = SampleRecord(1);
    std::vector<std::uint8_t> longer(first.bytes().begin(), first.bytes().end());
    // The file starts with record 1's bytes unchanged and is filled up to 400 with 0x5A, so only
    // its size differs from the backup.
    longer.resize(400, 0x5A);
    ASSERT_TRUE(WriteDataFile(FilePath{kBoard, 0x1001}, longer.data(), longer.size(), 0));
    writeSensor(kBoard, 0x2005, SampleRecord(4));

    const ScopedLocale locale("ru_RU.UTF-8");
    const std::string pdf = file("against.pdf");
    const std::string html = file("against.html");
    const TokenctlRun pdfRun = RunTokenctl({"report", "0", "-o", pdf, "--against", backup});
    ASSERT_EQ(pdfRun.status, 0) << pdfRun.err;
    // Here --against comes before the token, so the program must accept its options in any order.
    const TokenctlRun htmlRun = RunTokenctl({"report", "--against", backup, "0", "-o", html});
    ASSERT_EQ(htmlRun.status, 0) << htmlRun.err;

    // The old values are taken from the unchanged sample record, so the expected text follows any
    // change to it.
    const std::string refLimit = std::to_string(SampleRecord(2).intWord(10));
    const std::string word70 = std::to_string(SampleRecord(2).intWord(70));
    const std::string htmlText = fileText(html);
    // Five marks: vAir once, RefLimit twice (sensor page and page 1 table), the file size once and
    // word 70 once.
    EXPECT_EQ(occurrences(htmlText, "class=\"other\""), 5u);
    EXPECT_NE(htmlText.find("<b>2,5</b> <span class=\"other\">≠&nbsp;0,1</span>"),
              std::string::npos);
    EXPECT_EQ(occurrences(htmlText, "<b>333</b> <span class=\"other\">≠&nbsp;" + refLimit), 2u);
    EXPECT_NE(htmlText.find("<td>резервная копия " + backup + " (ID 0x000000A0, имя "),
              std::string::npos);
    EXPECT_NE(htmlText.find("размер файла: <b>400</b> <span class=\"other\">≠&nbsp;340</span>"),
              std::string::npos);
    EXPECT_NE(htmlText.find("ID датчика 0x1001; размер файла 400 байт"), std::string::npos);
    EXPECT_NE(htmlText.find("слово 70: <b>5</b> <span class=\"other\">≠&nbsp;" + word70),
              std::string::npos);

    for (const std::string& text : {pdfText(pdf), htmlText}) {
        EXPECT_NE(text.find("Отличающихся значений"), std::string::npos);
        EXPECT_NE(text.find("Датчики только здесь"), std::string::npos);
        EXPECT_NE(text.find("плата 5, датчик 6 - ЗКВ700.22"), std::string::npos);
        EXPECT_NE(text.find("Этого датчика нет в резервной копии"), std::string::npos);
    }
    const std::string text = pdfText(pdf);
    // The five marks and the legend that explains the sign.
    EXPECT_EQ(occurrences(text, "≠"), 6u) << text;
    // Three differing values are counted; pdftotext puts the number after one blank line below the
    // heading.
    EXPECT_NE(text.find("Отличающихся значений\n\n3"), std::string::npos) << text;
}

TEST_F(CompanionTest, ReportOfAnUnnamedTokenWithoutBoardsIsOnePageToSign) {
    plug(0, FreshState(0x000000D0));
    const std::string pdf = file("fresh.pdf");
    const TokenctlRun run = RunTokenctl({"report", "0", "-o", pdf});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = pdfText(pdf);
    // The placeholder for a missing name is expected in Russian, and no English one may appear.
    EXPECT_NE(text.find("(нет имени)"), std::string::npos) << text;
    EXPECT_EQ(text.find("Unnamed"), std::string::npos) << text;
    EXPECT_NE(text.find("На токене нет плат."), std::string::npos) << text;
    EXPECT_NE(text.find("Настройку выполнил"), std::string::npos) << text;
    // Without boards there are no sensor pages, so the sheet to sign is the only page.
    EXPECT_NE(text.find("стр. 1 из 1"), std::string::npos) << text;
}

TEST_F(CompanionTest, ReportOfABackupFileSaysWhatOnlyATokenCouldTell) {
    plug(0, SourceState(0x000000B0));
    const std::string backup = file("token.json");
    ASSERT_EQ(RunTokenctl({"backup", "0", backup}).status, 0);
    const std::string html = file("backup.html");
    // A backup file stands where a reader number or ID stood.
    const TokenctlRun run = RunTokenctl({"report", backup, "-o", html});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = fileText(html);
    EXPECT_NE(text.find("0x000000B0"), std::string::npos);
    EXPECT_NE(text.find("резервная копия " + backup), std::string::npos);
    // What only a plugged-in token can tell is shown as unknown rather than taken from the backup.
    EXPECT_NE(text.find("неизвестна (отчёт по резервной копии)"), std::string::npos);
    EXPECT_NE(text.find("Плата 12, датчик 4 - ЗКВ700.22"), std::string::npos);
}

TEST_F(CompanionTest, AReportThatCannotBeMadeLeavesNoFileAndKeepsAnExistingOne) {
    plug(0, SourceState(0x000000C0));
    const std::string existing = file("existing.pdf");
    { std::ofstream(existing) << "signed report"; }
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string error;
    };
    const Case cases[] = {
        // No token in reader 3: nothing written, not even with --force.
        {{"report", "3", "-o", file("missing.pdf")}, 3, "token 3"},
        {{"report", "3", "-o", existing, "--force"}, 3, "token 3"},
        {{"report", "0", "-o", file("other.pdf"), "--against", "3"}, 3, "token 3"},
        {{"report", file("no-such.json"), "-o", file("missing.html")}, 5, "no such file"},
        // An existing file needs --force; an unknown extension is a wrong command line.
        {{"report", "0", "-o", existing}, 6, "--force replaces it"},
        {{"report", "0", "-o", file("report.txt")}, 2, "must end in .pdf or .html"},
    };
    for (const Case& test : cases) {
        // Index 1 is the token or backup named and index 3 the output path, telling the cases
        // apart in a failure.
        SCOPED_TRACE(test.arguments[1] + " " + test.arguments[3]);
        const TokenctlRun run = RunTokenctl(test.arguments);
        EXPECT_EQ(run.status, test.status) << run.err;
        EXPECT_NE(run.err.find(test.error), std::string::npos) << run.err;
        // Each failure prints exactly one line on standard error and nothing on standard output.
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.out, "");
        // The existing file is checked after the loop, by its unchanged content instead.
        if (test.arguments[3] != existing) {
            EXPECT_FALSE(exists(test.arguments[3]));
        }
    }
    EXPECT_EQ(fileText(existing), "signed report");
    EXPECT_FALSE(exists(file("other.pdf")));

    // -f is the short form of --force; with it the existing file may be replaced.
    const TokenctlRun replaced = RunTokenctl({"report", "0", "-o", existing, "-f"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    // rfind at position 0 checks that the file now starts with the PDF header, so the old text is
    // gone.
    EXPECT_EQ(fileText(existing).rfind("%PDF", 0), 0u);
}

}  // namespace
}  // namespace companiontest

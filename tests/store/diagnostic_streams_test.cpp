// Where the store's progress and "ERROR: " lines go.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "store/session.h"

namespace {

using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

// Wraps an anonymous temporary file so fclose runs when the pointer goes; tmpfile can fail and
// give null, which each test asserts against before use.
File temporaryFile() {
    return File(std::tmpfile(), &std::fclose);
}

std::string contents(std::FILE* file) {
    // Flushing and rewinding make the read start at the first byte and see every line the store
    // wrote through the same FILE.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text.push_back(static_cast<char>(c));
    return text;
}

// Logs one progress line and raises one failure; the failure must be raised whatever the
// streams are.
void writeOneOfEach() {
    LogProgress("Locking token");
    // The failure is expected to be thrown in every stream setup, so a test that silences error
    // lines still proves the raise happened.
    EXPECT_THROW(RaiseTokenError("Ошибка токена: токен не исправен", 6, 0), rtError);
}

class DiagnosticStreams : public testing::Test {
  protected:
    // Puts stdout and stderr back after each test so a redirected or null stream cannot leak into
    // the next test.
    void TearDown() override { SetDiagnosticStreams(stdout, stderr); }
};

// With no SetDiagnosticStreams call, progress goes to stdout and the failure, prefixed "ERROR: ",
// to stderr.
TEST_F(DiagnosticStreams, GoToStandardStreamsUntilSet) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    writeOneOfEach();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Locking token\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Ошибка токена: токен не исправен\n");
}

TEST_F(DiagnosticStreams, GoToTheGivenStreamsOnly) {
    File progress = temporaryFile();
    File errors = temporaryFile();
    ASSERT_TRUE(progress && errors);
    SetDiagnosticStreams(progress.get(), errors.get());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    writeOneOfEach();
    // Both standard streams stay empty: the given files replace them rather than being written
    // alongside.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(contents(progress.get()), "Locking token\n");
    EXPECT_EQ(contents(errors.get()), "ERROR: Ошибка токена: токен не исправен\n");
}

TEST_F(DiagnosticStreams, NullStreamDiscardsThatKindOnly) {
    File errors = temporaryFile();
    ASSERT_TRUE(errors);
    // A null progress stream drops the progress line entirely, not even falling back to stdout,
    // while errors still reach their file.
    SetDiagnosticStreams(nullptr, errors.get());
    testing::internal::CaptureStdout();
    writeOneOfEach();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(contents(errors.get()), "ERROR: Ошибка токена: токен не исправен\n");

    File progress = temporaryFile();
    ASSERT_TRUE(progress);
    // The reverse: a null error stream drops the "ERROR: " line while progress still reaches its
    // file.
    SetDiagnosticStreams(progress.get(), nullptr);
    testing::internal::CaptureStderr();
    writeOneOfEach();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(contents(progress.get()), "Locking token\n");
}

}  // namespace

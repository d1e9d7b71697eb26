#include "app/companion/report_subject.h"

#include <QFileInfo>

#include "app/companion/backup_file.h"
#include "app/companion/image_source.h"
#include "app/companion/store_call.h"
#include "app/companion/token_reader.h"
#include "store/enumeration.h"
#include "store/files.h"
#include "ui/board_entries.h"

namespace {

ReportSubject readToken(std::uint16_t number, ProgressLine& progress) {
    TokenRef token = TokenRef::resolve(number);
    ReportSubject subject;
    subject.fromToken = true;
    subject.readAt = QDateTime::currentDateTime();
    subject.image = ReadTokenImage(token, progress);
    subject.freeMemory = token.onToken([&token] {
        return StoreCall(token.place(), "cannot read the free memory",
                         [&token] { return ReadTokenFreeSpace(token.number()); });
    });
    subject.moistureTables = token.onToken([&token] {
        const std::vector<FileId> entries =
            StoreCall(token.place(), "cannot list the token's top level",
                      [&token] { return ListDirectory(FilePath{}, token.number()); });
        return classifyTopLevel(entries).moistureTables;
    });
    return subject;
}

}  // namespace

ReportSubject ReadReportSubject(const std::string& argument, ProgressLine& progress) {
    if (const std::optional<std::uint16_t> number = TokenNumberOf(argument)) {
        ReportSubject subject = readToken(*number, progress);
        subject.source = argument;
        return subject;
    }
    ReportSubject subject;
    subject.image = LoadBackupFile(argument);
    subject.source = argument;
    subject.readAt = QFileInfo(QString::fromStdString(argument)).lastModified();
    return subject;
}

#include "app/companion/report_subject.h"

#include <QFileInfo>

#include "app/companion/backup_file.h"
#include "app/companion/token_reader.h"

ReportSubject ReadReportSubject(const std::string& argument, ProgressLine& progress) {
    if (ParseTokenArgument(argument)) {
        TokenRef token = TokenRef::resolve(argument);
        ReportSubject subject;
        subject.fromToken = true;
        subject.readAt = QDateTime::currentDateTime();
        // One session: the free memory and the tables come with the rest of the token.
        subject.image = ReadTokenImage(token, progress);
        subject.freeMemory = subject.image.freeMemory;
        subject.moistureTables = subject.image.moistureTables;
        subject.source = argument;
        return subject;
    }
    ReportSubject subject;
    subject.image = LoadBackupFile(argument);
    subject.source = argument;
    subject.readAt = QFileInfo(QString::fromStdString(argument)).lastModified();
    return subject;
}

/*
 * Builds a ReportSubject from the command-line argument: the image comes from LoadImage. The read
 * time is the moment just before reading for a token, the file's last change for a backup file,
 * and left unset for standard input.
 */
#include "app/companion/report_subject.h"

#include <QFileInfo>

#include "app/companion/backup_file.h"
#include "app/companion/image_source.h"
#include "app/companion/token_ref.h"

ReportSubject ReadReportSubject(const std::string& argument, ProgressLine& progress) {
    ReportSubject subject;
    subject.fromToken = ParseTokenArgument(argument).has_value();
    subject.source = argument == kStandardStream ? "(стандартный ввод)" : argument;
    const QDateTime started = QDateTime::currentDateTime();
    subject.image = LoadImage(argument, progress).image;
    if (subject.fromToken) {
        subject.readAt = started;
    } else if (argument != kStandardStream) {
        subject.readAt = QFileInfo(QString::fromStdString(argument)).lastModified();
    }
    return subject;
}

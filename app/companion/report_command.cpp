// report: a printable commissioning report of a token or backup, as PDF or HTML.

#include <sys/stat.h>

#include <QGuiApplication>
#include <QSysInfo>
#include <memory>

#include "app/companion/commands.h"
#include "app/companion/companion_error.h"
#include "app/companion/report_html.h"
#include "app/companion/report_pdf.h"
#include "app/companion/report_subject.h"
#include "sensors/records/file_replace.h"

namespace {

// The output format, chosen from the file name's ending.
enum class ReportFormat { Pdf, Html };

ReportFormat formatOf(const std::string& file) {
    // The name is lowercased first, so "REPORT.PDF" and "a.Htm" both match. Any other ending is a
    // usage error raised before any token is read.
    const QString name = QString::fromStdString(file).toLower();
    if (name.endsWith(QStringLiteral(".pdf"))) return ReportFormat::Pdf;
    if (name.endsWith(QStringLiteral(".html")) || name.endsWith(QStringLiteral(".htm"))) {
        return ReportFormat::Html;
    }
    throw CompanionError(ExitStatus::Usage,
                         file + ": the report's file name must end in .pdf or .html");
}

// Qt's own warnings (such as a missing runtime folder) never mix into the program's output.
void discardQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// Fonts need a GUI application; this one shows nothing and needs no display.
std::unique_ptr<QGuiApplication> guiApplication() {
    // When a Qt application already exists, nullptr is returned, so the caller's unique_ptr owns
    // nothing and the existing application is used.
    if (QCoreApplication::instance() != nullptr) return nullptr;
    qInstallMessageHandler(discardQtMessage);
    // These are static because QGuiApplication keeps the argc and argv it is given for its whole
    // lifetime. The offscreen platform lets it start without a display.
    static int argc = 3;
    static char program[] = "zkv-tokenctl";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {program, platformOption, platform, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

ReportOrigin thisOrigin() {
    return {QStringLiteral("zkv-tokenctl " ZKV_VERSION), QSysInfo::machineHostName()};
}

struct ReportSides {
    ReportSubject subject;
    std::optional<ReportSubject> against;
};

ReportSides readSides(const ReportOptions& options) {
    // One progress line serves both reads, so the second side's progress reuses the same terminal
    // line.
    ProgressLine progress = ProgressLine::onStandardError();
    ReportSides sides{ReadReportSubject(options.source, progress), {}};
    if (options.against) sides.against = ReadReportSubject(*options.against, progress);
    return sides;
}

}  // namespace

ExitStatus RunReport(const ReportOptions& options, const CommandOutput& output) {
    const ReportFormat format = formatOf(options.file);
    struct stat existing {};
    // The check runs before anything is read, so an existing file is refused without touching a
    // token. lstat also counts a symbolic link at the path, even one that points nowhere.
    if (!options.force && ::lstat(options.file.c_str(), &existing) == 0) {
        throw CompanionError(ExitStatus::Refused,
                             options.file + ": the file exists; --force replaces it");
    }
    const ReportSides sides = readSides(options);
    const QString html =
        ReportHtml(sides.subject, sides.against ? &*sides.against : nullptr, thisOrigin());
    QByteArray bytes;
    if (format == ReportFormat::Pdf) {
        // The application lives only while the PDF is made; HTML output needs none.
        const std::unique_ptr<QGuiApplication> application = guiApplication();
        bytes = ReportPdf(html, ReportFooterTitle(sides.subject));
    } else {
        bytes = html.toUtf8();
    }
    // The view points into bytes, which stays alive until the call returns.
    if (!ReplaceFile(options.file, std::string_view(bytes.constData(), bytes.size()))) {
        throw CompanionError(ExitStatus::File,
                             options.file +
                                 ": cannot write the file (no such folder, no permission or "
                                 "no room)");
    }
    std::fprintf(output.out, "report of %s written to %s\n", options.source.c_str(),
                 options.file.c_str());
    return ExitStatus::Ok;
}

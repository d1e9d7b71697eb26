#pragma once

// The report as one HTML document: Qt's rich-text engine lays it out for the PDF, and the
// same text is the HTML form. Russian throughout; values in the parameter editor's texts.

#include <QString>

#include "app/companion/report_subject.h"

// The CSS medium to lay the document out for with Qt's rich text: its own rules apply, those
// for browsers (screen, print) do not.
inline constexpr char kRichTextMedium[] = "qt-rich-text";

struct ReportOrigin {
    QString program;  // "zkv-tokenctl 1.0.0"
    QString machine;  // the machine's name
};

// Page 1: the token's facts, the comparison's summary when there is one, and the table of
// boards and sensors with their key parameters; then one section per sensor, each starting on
// a page of its own, with its parameters grouped by the editor's pages; last, lines for the
// technician's name, signature and date. With against, every value that differs from it is
// marked and shows its value there beside it.
QString ReportHtml(const ReportSubject& subject, const ReportSubject* against,
                   const ReportOrigin& origin);

// The footer's left part: "Протокол настройки токена 0x1A2B3C4D «Демо»".
QString ReportFooterTitle(const ReportSubject& subject);
// "стр. 2 из 9".
QString PageNumberText(int page, int pageCount);

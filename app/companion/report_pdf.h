#pragma once

// The report's HTML laid out on A4 pages by Qt's rich-text engine and written as PDF, with the
// fonts it uses embedded and a footer on every page: the report's title and "стр. N из M".

#include <QByteArray>
#include <QString>

// The PDF file's bytes. Needs a QGuiApplication (fonts).
QByteArray ReportPdf(const QString& html, const QString& footerTitle);

/*
 * Builds the commissioning report as one HTML string. ReportHtml writes, in order, the style, the
 * title, a table of facts about the token or backup, a summary table with six key parameters per
 * sensor, the per-sensor sections and a signature block. When a second subject is given,
 * CompareForReport's result adds fact rows, a differences column and highlighted cells that show
 * the other side's value after ≠. Text taken from the token or backup passes through text() for
 * HTML escaping.
 */
#include "app/companion/report_html.h"

#include "app/companion/companion_error.h"
#include "app/companion/report_html_parts.h"
#include "app/companion/report_values.h"
#include "sensors/records/sensor_words.h"
#include "store/enumeration.h"

namespace reporthtml {

// Decodes the UTF-8 bytes, then escapes them like any other text.
QString text(std::string_view utf8) {
    return text(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

QString text(const QString& plain) {
    return plain.toHtmlEscaped();
}

// The numeric value of Case indexes these three-entry arrays, so each case needs its form in both.
// The source's own text follows the noun unchanged and unescaped.
QString sourceText(const ReportSubject& subject, Case grammaticalCase) {
    static const QString token[] = {QStringLiteral("токен "), QStringLiteral("токена "),
                                    QStringLiteral("токене ")};
    static const QString backup[] = {QStringLiteral("резервная копия "),
                                     QStringLiteral("резервной копии "),
                                     QStringLiteral("резервной копии ")};
    const auto index = static_cast<std::size_t>(grammaticalCase);
    return (subject.fromToken ? token[index] : backup[index]) +
           QString::fromStdString(subject.source);
}

QString valueCell(const QString& value, const QString& otherText) {
    // An empty other text means there is nothing to contrast, so the value stays plain. Otherwise
    // the value is bold and the other side's text follows ≠ and a non-breaking space.
    if (otherText.isEmpty()) return text(value);
    return QStringLiteral("<b>%1</b> <span class=\"other\">≠&nbsp;%2</span>")
        .arg(text(value), text(otherText));
}

QString sensorLine(SensorId sensor) {
    return QString::fromStdString(SensorListLine(sensor));
}

}  // namespace reporthtml

using namespace reporthtml;

namespace {

// The parameters of the editor's first page a technician checks first.
constexpr int kKeyWords[] = {2, 4, 6, 8, 9, 10};

// Qt's rich text takes margins in px only. Its tables keep separate cell borders (collapsed
// ones take it twice as long to lay out and draw); browsers, which read table border widths
// as whole pixels, get theirs from the rules for screen and print, which Qt skips (see
// kRichTextMedium).
const QString kStyle = QStringLiteral(R"(
body { font-family: 'DejaVu Sans', sans-serif; font-size: 9pt; color: #000000; }
h1 { font-size: 16pt; font-weight: bold; margin-top: 0; margin-bottom: 4px; }
h2 { font-size: 12pt; font-weight: bold; margin-top: 6px; margin-bottom: 7px; }
h2.sensor { page-break-before: always; margin-top: 0; margin-bottom: 1px; }
h3 { font-size: 10pt; font-weight: bold; margin-top: 0; margin-bottom: 4px; }
p { margin-top: 0; margin-bottom: 0; }
p.subtitle { font-size: 11pt; margin-bottom: 13px; }
p.sensor-id { color: #444444; margin-bottom: 10px; }
p.note { margin-top: 0; margin-bottom: 10px; }
p.legend { margin-bottom: 6px; color: #444444; font-size: 8pt; }
table { border-style: solid; border-color: #9a9a9a; margin-bottom: 14px; }
th { background-color: #e6e6e6; font-weight: bold; text-align: left; }
table.summary { font-size: 8pt; }
table.summary th { font-size: 7pt; }
tr.board-start td { background-color: #f0f0f0; }
table td.changed { background-color: #ffe08a; }
@media screen, print {
  body { max-width: 180mm; }
  table { border-collapse: collapse; }
  td, th { border: 1px solid #9a9a9a; padding: 2px 4px; }
  h2.sensor { margin-top: 24px; }
}
span.other { color: #7a1f00; }
h2.sign { margin-top: 27px; }
p.sign { margin-top: 29px; }
)");

// Title and value are inserted as they are, so callers pass literals, escaped text or finished
// markup.
QString factRow(const QString& title, const QString& value) {
    return QStringLiteral("<tr><th width=\"30%\">%1</th><td>%2</td></tr>\n").arg(title, value);
}

// An absent name and an empty one both read as "no name".
QString plainName(const std::optional<std::string>& name) {
    return !name || name->empty() ? QStringLiteral("(нет имени)") : QString::fromStdString(*name);
}

QString nameText(const std::optional<std::string>& name) {
    return text(plainName(name));
}

QString idText(const ReportSubject& subject) {
    if (!subject.image.tokenId) return QStringLiteral("не записан в резервной копии");
    return text(TokenIdText(*subject.image.tokenId));
}

QString freeMemoryText(const ReportSubject& subject) {
    // Free memory is shown only for a token that reported it; a backup never shows it, even when
    // its image holds a value.
    if (!subject.fromToken || !subject.image.freeMemory) {
        return QStringLiteral("неизвестна (отчёт по резервной копии)");
    }
    return QStringLiteral("%1 байт").arg(*subject.image.freeMemory);
}

QString moistureText(const ReportSubject& subject) {
    if (!subject.fromToken) return QStringLiteral("неизвестно (отчёт по резервной копии)");
    return subject.image.moistureTables ? QStringLiteral("присутствуют")
                                        : QStringLiteral("отсутствуют");
}

// "Токен 0x1A2B3C4D «Демо»".
QString subjectTitle(const ReportSubject& subject) {
    // The ID and the name are each left out when absent, so a nameless backup without an ID gives
    // the bare word. The result is plain text, and callers escape it.
    QString title = QStringLiteral("Токен");
    if (subject.image.tokenId) {
        title += QStringLiteral(" ") + QString::fromStdString(TokenIdText(*subject.image.tokenId));
    }
    if (subject.image.name && !subject.image.name->empty()) {
        title += QStringLiteral(" «%1»").arg(QString::fromStdString(*subject.image.name));
    }
    return title;
}

QString readingText(const ReportSubject& subject) {
    // A token gives its reading time. A backup's reading time is unknown, so it shows the file's
    // change time when readAt is valid and "unknown" otherwise.
    QString time = subject.readAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    if (subject.fromToken) return time;
    if (!subject.readAt.isValid()) return QStringLiteral("неизвестны");
    return QStringLiteral("неизвестны; файл резервной копии изменён %1").arg(time);
}

QString boardsText(const TokenImage& image) {
    return QStringLiteral("плат: %1, датчиков: %2")
        .arg(image.boards.size())
        .arg(image.sensorCount());
}

QString sensorsList(const std::vector<std::pair<FileId, SensorId>>& sensors) {
    QStringList items;
    for (const auto& [board, sensor] : sensors) {
        // Sensor text is escaped here, so the joined list is already HTML and goes into factRow as
        // it is.
        items << QStringLiteral("плата %1, датчик %2").arg(board).arg(text(sensorLine(sensor)));
    }
    return items.join(QStringLiteral("; "));
}

QString boardsList(const std::vector<FileId>& boards) {
    QStringList items;
    for (FileId board : boards) items << QString::number(board);
    return items.join(QStringLiteral(", "));
}

QString comparisonFacts(const ReportSubject& against, const ReportComparison& comparison) {
    // The prepositional form fits the "only in …" row titles below.
    const QString other = text(sourceText(against, Case::Prepositional));
    QString html = factRow(
        QStringLiteral("Сравнение с"),
        text(sourceText(against)) +
            QStringLiteral(" (ID %1, имя %2)").arg(idText(against), nameText(against.image.name)));
    // The count of differing values always appears, even when it is 0. The rows for differing
    // files and for one-sided boards and sensors appear only when there is something to list.
    html += factRow(QStringLiteral("Отличающихся значений"),
                    QString::number(comparison.differingValues()));
    if (!comparison.differingFiles.empty()) {
        html += factRow(QStringLiteral("Файлов датчиков другого размера или с другими байтами "
                                       "после записи"),
                        QString::number(comparison.differingFiles.size()));
    }
    if (!comparison.boardsOnlyHere.empty()) {
        html +=
            factRow(QStringLiteral("Платы только здесь"), boardsList(comparison.boardsOnlyHere));
    }
    if (!comparison.boardsOnlyThere.empty()) {
        html += factRow(QStringLiteral("Платы только в ") + other,
                        boardsList(comparison.boardsOnlyThere));
    }
    if (!comparison.sensorsOnlyHere.empty()) {
        html += factRow(QStringLiteral("Датчики только здесь"),
                        sensorsList(comparison.sensorsOnlyHere));
    }
    if (!comparison.sensorsOnlyThere.empty()) {
        html += factRow(QStringLiteral("Датчики только в ") + other,
                        sensorsList(comparison.sensorsOnlyThere));
    }
    return html;
}

QString facts(const ReportSubject& subject, const ReportSubject* against,
              const ReportComparison* comparison, const ReportOrigin& origin) {
    QString name = nameText(subject.image.name);
    if (comparison != nullptr && comparison->nameDiffers) {
        // A differing name takes a value cell with the other name after ≠. against is non-null
        // here because ReportHtml builds a comparison only when it has one.
        name = valueCell(plainName(subject.image.name), plainName(against->image.name));
    }
    QString html = QStringLiteral(
        "<table class=\"facts\" width=\"100%\" border=\"0.5\" cellspacing=\"0\" "
        "cellpadding=\"3\">\n");
    html += factRow(QStringLiteral("ID токена"), idText(subject));
    html += factRow(QStringLiteral("Имя токена"), name);
    html += factRow(QStringLiteral("Свободная память"), freeMemoryText(subject));
    html += factRow(QStringLiteral("Таблицы влагомера"), moistureText(subject));
    html += factRow(QStringLiteral("Источник"), text(sourceText(subject)));
    html += factRow(QStringLiteral("Дата и время чтения"), readingText(subject));
    html += factRow(QStringLiteral("Платы и датчики"), boardsText(subject.image));
    html += factRow(QStringLiteral("Программа"), text(origin.program));
    html += factRow(QStringLiteral("Компьютер"), text(origin.machine));
    if (comparison != nullptr) html += comparisonFacts(*against, *comparison);
    return html + QStringLiteral("</table>\n");
}

QString summaryHeader(bool compared) {
    // Widths in percent: board, sensor, each key parameter (LengthSensor and Attenuation have
    // the longest labels), the count of differences.
    constexpr int kKeyWidths[] = {10, 15, 10, 11, 15, 12};
    constexpr int kComparedKeyWidths[] = {9, 13, 9, 10, 13, 11};
    // This keeps both width arrays in step with kKeyWords when a key parameter is added or
    // removed.
    static_assert(std::size(kKeyWidths) == std::size(kKeyWords) &&
                  std::size(kComparedKeyWidths) == std::size(kKeyWords));
    QString html = QStringLiteral(
                       "<thead><tr><th width=\"7%\">Плата</th>"
                       "<th width=\"%1%\">Датчик</th>")
                       .arg(compared ? 18 : 20);
    for (std::size_t key = 0; key < std::size(kKeyWords); ++key) {
        html += QStringLiteral("<th width=\"%1%\">%2</th>")
                    .arg(compared ? kComparedKeyWidths[key] : kKeyWidths[key])
                    .arg(text(kSensorWords.at(static_cast<std::size_t>(kKeyWords[key])).caption));
    }
    if (compared) html += QStringLiteral("<th width=\"10%\">Отличий</th>");
    return html + QStringLiteral("</tr></thead>\n");
}

QString keyCell(FileId board, const SensorImage& sensor, const ReportComparison* comparison,
                int word) {
    const QString value = ShownValue(sensor.record, sensor.id, word);
    const SensorRecord* other =
        comparison != nullptr ? comparison->otherRecord(board, sensor.id) : nullptr;
    // The cell stays plain when there is no comparison, when the other side lacks this sensor, or
    // when this word matches.
    if (other == nullptr || !comparison->differs(board, sensor.id, word)) {
        return QStringLiteral("<td>%1</td>").arg(text(value));
    }
    // Both sides' texts of the word become the highlighted value and the part after ≠.
    const auto [here, there] = DistinctValueTexts(sensor.record, *other, sensor.id, word);
    return QStringLiteral("<td class=\"changed\">%1</td>").arg(valueCell(here, there));
}

QString differencesCell(FileId board, const SensorImage& sensor,
                        const ReportComparison& comparison) {
    // A sensor the other side lacks gets no count and is marked as "only here".
    if (comparison.otherRecord(board, sensor.id) == nullptr) {
        return QStringLiteral("<td class=\"changed\">только здесь</td>");
    }
    // A size or tail difference adds one to the count of differing words. For example, a different
    // file size plus differing words 4 and 9 gives 3.
    int count = comparison.fileDiffers(board, sensor.id) ? 1 : 0;
    for (int word = 0; word < SensorRecord::kWordCount; ++word) {
        if (comparison.differs(board, sensor.id, word)) ++count;
    }
    if (count == 0) return QStringLiteral("<td>0</td>");
    return QStringLiteral("<td class=\"changed\">%1</td>").arg(count);
}

QString summaryTable(const TokenImage& image, const ReportComparison* comparison) {
    // With no boards, the table and its header are skipped entirely; ReportHtml also leaves out
    // the legend in that case.
    if (image.boards.empty()) return QStringLiteral("<p>На токене нет плат.</p>\n");
    // The columns are board, sensor, the six keys and, when compared, differences: 8 or 9 in all.
    // A board without sensors spans every column but the first.
    const int columns = 2 + static_cast<int>(std::size(kKeyWords)) + (comparison ? 1 : 0);
    QString html = QStringLiteral(
                       "<table class=\"summary\" width=\"100%\" border=\"0.5\" cellspacing=\"0\" "
                       "cellpadding=\"2\">\n") +
                   summaryHeader(comparison != nullptr);
    for (const BoardImage& board : image.boards) {
        const std::vector<const SensorImage*> sensors = sortedSensors(board);
        if (sensors.empty()) {
            html += QStringLiteral(
                        "<tr class=\"board-start\"><td>%1</td><td colspan=\"%2\">"
                        "датчиков нет</td></tr>\n")
                        .arg(board.number)
                        .arg(columns - 1);
            continue;
        }
        bool first = true;
        for (const SensorImage* sensor : sensors) {
            // Only a board's first row shows its number, in bold, with the board-start shading, so
            // each board reads as one group.
            html += first ? QStringLiteral("<tr class=\"board-start\"><td><b>%1</b></td>")
                                .arg(board.number)
                          : QStringLiteral("<tr><td></td>");
            html += QStringLiteral("<td>%1</td>").arg(text(sensorLine(sensor->id)));
            for (int word : kKeyWords) html += keyCell(board.number, *sensor, comparison, word);
            if (comparison != nullptr) html += differencesCell(board.number, *sensor, *comparison);
            html += QStringLiteral("</tr>\n");
            first = false;
        }
    }
    return html + QStringLiteral("</table>\n");
}

QString legend(const ReportSubject* against) {
    QString html = QStringLiteral(
        "<p class=\"legend\">Значения — как их показывает редактор параметров; флажки — "
        "«да»/«нет».");
    // The highlight explanation is added only when comparing, and names the other side in the
    // genitive.
    if (against != nullptr) {
        html += QStringLiteral(
                    " Значения, отличающиеся от %1, выделены; после знака ≠ — "
                    "значение там.")
                    .arg(text(sourceText(*against, Case::Genitive)));
    }
    return html + QStringLiteral("</p>\n");
}

// Blank lines to be filled in by hand at the end of the report; the sign classes give the extra
// space above them.
const QString kSignature = QStringLiteral(
    "<h2 class=\"sign\">Подписи</h2>\n"
    "<p class=\"sign\">Настройку выполнил: "
    "____________________________________________ (Ф. И. О.)</p>\n"
    "<p class=\"sign\">Подпись: ______________________________"
    "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Дата: «_____» ____________________ 20_____ г.</p>\n");

}  // namespace

// Used both as the HTML title element and as the PDF footer title passed by the report command.
QString ReportFooterTitle(const ReportSubject& subject) {
    return QStringLiteral("Протокол настройки: ") + subjectTitle(subject);
}

// For example, page 2 of 5 gives "стр. 2 из 5".
QString PageNumberText(int page, int pageCount) {
    return QStringLiteral("стр. %1 из %2").arg(page).arg(pageCount);
}

QString ReportHtml(const ReportSubject& subject, const ReportSubject* against,
                   const ReportOrigin& origin) {
    std::optional<ReportComparison> comparison;
    // The comparison is kept in this frame, so the compared pointer stays valid for every helper
    // called below.
    if (against != nullptr) comparison = CompareForReport(subject.image, against->image);
    const ReportComparison* compared = comparison ? &*comparison : nullptr;
    QString html = QStringLiteral(
                       "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">\n"
                       "<title>%1</title>\n<style>%2</style></head>\n<body>\n")
                       .arg(text(ReportFooterTitle(subject)), kStyle);
    html += QStringLiteral("<h1>Протокол настройки токена</h1>\n");
    html += QStringLiteral("<p class=\"subtitle\">%1</p>\n").arg(text(subjectTitle(subject)));
    html += facts(subject, against, compared, origin);
    html += QStringLiteral("<h2>Платы и датчики</h2>\n");
    // The legend is left out when there are no boards, matching the short note that summaryTable
    // writes instead of a table.
    if (!subject.image.boards.empty()) html += legend(against);
    html += summaryTable(subject.image, compared);
    html += sensorSections(subject.image, compared, against);
    html += kSignature;
    return html + QStringLiteral("</body></html>\n");
}

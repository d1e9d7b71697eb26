// The report's sections: one per sensor, its parameters grouped by the editor's pages.

#include <algorithm>

#include "app/companion/companion_error.h"
#include "app/companion/report_html_parts.h"
#include "app/companion/report_values.h"
#include "sensors/records/sensor_words.h"

namespace reporthtml {
namespace {

// Where a sensor sits and the comparison to check it against. comparison is null when the report
// compares with nothing. sensor is a reference, so a place must not outlive the image it points
// into.
struct SensorPlace {
    FileId board;
    const SensorImage& sensor;
    const ReportComparison* comparison;
};

// Column widths, given in a table's first row only: Qt's rich text takes them from there, and
// every attribute more costs parsing time.
const QString kLabelWidth = QStringLiteral(" width=\"31%\"");
const QString kValueWidth = QStringLiteral(" width=\"19%\"");

// Returns two cells, caption and value, for one word. The value gets the changed class and the
// other side's text only when the other side has this sensor, the editor shows the word's stored
// value, and the comparison says the word differs. DistinctValueTexts then picks texts that tell
// the two apart, which equal-looking editor texts might not. Width attributes go only on the first
// row's cells.
QString parameterCells(const SensorPlace& place, int word, bool firstRow) {
    const SensorRecord& record = place.sensor.record;
    const SensorRecord* other = place.comparison != nullptr
                                    ? place.comparison->otherRecord(place.board, place.sensor.id)
                                    : nullptr;
    const bool marked = other != nullptr && EditorShowsStoredValue(word) &&
                        place.comparison->differs(place.board, place.sensor.id, word);
    QString value = text(ShownValue(record, place.sensor.id, word));
    if (marked) {
        const auto [here, there] = DistinctValueTexts(record, *other, place.sensor.id, word);
        value = valueCell(here, there);
    }
    return QStringLiteral("<td%1>%2</td><td%3%4>%5</td>")
        .arg(firstRow ? kLabelWidth : QString(),
             text(kSensorWords.at(static_cast<std::size_t>(word)).caption),
             firstRow ? kValueWidth : QString(),
             marked ? QStringLiteral(" class=\"changed\"") : QString(), value);
}

// One editor page: its labels in two columns, the first half on the left, as the editor lists
// them top to bottom.
QString pageTable(const SensorPlace& place, EditorPage page) {
    const std::vector<int> words = WordsOnEditorPage(page);
    // Gives the number of rows in the left column, rounded up. For example, 7 words give 4 rows:
    // words 0–3 go on the left, 4–6 on the right, and the last right-hand pair stays empty.
    const std::size_t rows = (words.size() + 1) / 2;
    QString html = QStringLiteral(
                       "<h3>%1</h3>\n<table width=\"100%\" border=\"0.5\" cellspacing=\"0\" "
                       "cellpadding=\"3\">\n")
                       .arg(text(EditorPageTitle(page)));
    for (std::size_t row = 0; row < rows; ++row) {
        html += QStringLiteral("<tr>") + parameterCells(place, words[row], row == 0);
        // With an odd count, the last row has no right-hand word. It gets two empty cells so every
        // row has four.
        if (row + rows < words.size()) {
            html += parameterCells(place, words[row + rows], row == 0);
        } else {
            html += QStringLiteral("<td></td><td></td>");
        }
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table>\n");
}

// The file's size, or its bytes past the record, against the other side's.
QString fileDifference(const SensorImage& sensor, const SensorImage& other) {
    // When the sizes are equal yet the file differs, the difference can only lie in the bytes
    // after the record.
    if (sensor.size == other.size) return QStringLiteral("байты файла после записи");
    return QStringLiteral("размер файла: ") +
           valueCell(QString::number(sensor.size), QString::number(other.size)) +
           QStringLiteral(" байт");
}

// What differs from the other side outside the editor's fields: words the editor does not
// show, and the sensor file's size or its bytes past the record.
QString hiddenDifferences(const SensorPlace& place, const ReportSubject& against) {
    // Dereferenced without a check. sensorSection calls this only after finding the other side's
    // record for this sensor.
    const SensorImage& otherSensor = *place.comparison->otherSensor(place.board, place.sensor.id);
    const SensorRecord* other = &otherSensor.record;
    QStringList items;
    // Lists only words the editor does not show. Shown words are already marked in the page
    // tables.
    for (int word = 0; word < SensorRecord::kWordCount; ++word) {
        if (EditorShowsStoredValue(word) ||
            !place.comparison->differs(place.board, place.sensor.id, word)) {
            continue;
        }
        // Passes sensor 0 because the sensor is used only for editor texts. EditorShowsStoredValue
        // is false for these words, so DistinctValueTexts goes straight to exact texts.
        const auto [here, there] = DistinctValueTexts(place.sensor.record, *other, 0, word);
        const std::string_view name = kSensorWords.at(static_cast<std::size_t>(word)).name;
        // Titles the word by number, with its name in brackets only when the word table gives one.
        const QString title = QStringLiteral("слово %1").arg(word) +
                              (name.empty() ? QString() : QStringLiteral(" (%1)").arg(text(name)));
        items << title + QStringLiteral(": ") + valueCell(here, there);
    }
    if (place.comparison->fileDiffers(place.board, place.sensor.id)) {
        items << fileDifference(place.sensor, otherSensor);
    }
    // When nothing hidden differs, no paragraph is written at all.
    if (items.isEmpty()) return {};
    return QStringLiteral("<p class=\"note\">Вне полей редактора отличаются от %1: %2.</p>\n")
        .arg(text(sourceText(against, Case::Genitive)), items.join(QStringLiteral("; ")));
}

QString sensorSection(const SensorPlace& place, const ReportSubject* against) {
    QString identity = QStringLiteral("ID датчика ") + text(SensorIdText(place.sensor.id));
    // States the file's size only when it is not the record's byte count, for example a longer
    // file carrying bytes past the record.
    if (place.sensor.size != SensorRecord::kByteCount) {
        identity += QStringLiteral("; размер файла %1 байт (запись — %2)")
                        .arg(place.sensor.size)
                        .arg(SensorRecord::kByteCount);
    }
    QString html = QStringLiteral(
                       "<h2 class=\"sensor\">Плата %1, датчик %2</h2>\n"
                       "<p class=\"sensor-id\">%3</p>\n")
                       .arg(place.board)
                       .arg(text(sensorLine(place.sensor.id)), identity);
    const bool compared = place.comparison != nullptr;
    // A sensor missing on the other side gets this note, and its tables stay unmarked because
    // parameterCells marks nothing without the other record.
    if (compared && place.comparison->otherRecord(place.board, place.sensor.id) == nullptr) {
        html += QStringLiteral("<p class=\"note\">Этого датчика нет в %1.</p>\n")
                    .arg(text(sourceText(*against, Case::Prepositional)));
    }
    for (EditorPage page : kEditorPages) html += pageTable(place, page);
    // Hidden differences are only possible when the other side has this sensor, so the same check
    // as above guards them.
    if (compared && place.comparison->otherRecord(place.board, place.sensor.id) != nullptr) {
        html += hiddenDifferences(place, *against);
    }
    return html;
}

}  // namespace

// Returns pointers into board.sensors, sorted by ID. They stay valid only while the board is not
// changed.
std::vector<const SensorImage*> sortedSensors(const BoardImage& board) {
    std::vector<const SensorImage*> sensors;
    for (const SensorImage& sensor : board.sensors) sensors.push_back(&sensor);
    std::sort(sensors.begin(), sensors.end(),
              [](const SensorImage* a, const SensorImage* b) { return a->id < b->id; });
    return sensors;
}

QString sensorSections(const TokenImage& image, const ReportComparison* comparison,
                       const ReportSubject* against) {
    QString html;
    // Boards come in the image's order, and sensors within each board come by ascending ID.
    for (const BoardImage& board : image.boards) {
        for (const SensorImage* sensor : sortedSensors(board)) {
            html += sensorSection({board.number, *sensor, comparison}, against);
        }
    }
    return html;
}

}  // namespace reporthtml

// The report's sections: one per sensor, its parameters grouped by the editor's pages.

#include <algorithm>

#include "app/companion/companion_error.h"
#include "app/companion/report_html_parts.h"
#include "app/companion/report_values.h"

namespace reporthtml {
namespace {

struct SensorPlace {
    FileId board;
    const SensorImage& sensor;
    const ReportComparison* comparison;
};

QString parameterCells(const SensorPlace& place, int word) {
    const SensorRecord& record = place.sensor.record;
    const QString value = ShownValue(record, place.sensor.id, word);
    const SensorRecord* other = place.comparison != nullptr
                                    ? place.comparison->otherRecord(place.board, place.sensor.id)
                                    : nullptr;
    const bool marked = other != nullptr && EditorShowsStoredValue(word) &&
                        place.comparison->differs(place.board, place.sensor.id, word);
    const QString label = QStringLiteral("<td class=\"label\" width=\"31%\">%1</td>")
                              .arg(text(kSensorWords.at(static_cast<std::size_t>(word)).caption));
    if (!marked)
        return label + QStringLiteral("<td class=\"value\" width=\"19%\">%1</td>").arg(text(value));
    const auto [here, there] = DistinctValueTexts(record, *other, place.sensor.id, word);
    return label + QStringLiteral("<td class=\"value changed\" width=\"19%\">%1</td>")
                       .arg(valueCell(here, there));
}

// One editor page: its labels in two columns, the first half on the left, as the editor lists
// them top to bottom.
QString pageTable(const SensorPlace& place, EditorPage page) {
    const std::vector<int> words = WordsOnEditorPage(page);
    const std::size_t rows = (words.size() + 1) / 2;
    QString html = QStringLiteral(
                       "<h3>%1</h3>\n<table class=\"parameters\" width=\"100%\" border=\"1\" "
                       "cellspacing=\"0\" cellpadding=\"3\">\n")
                       .arg(text(EditorPageTitle(page)));
    for (std::size_t row = 0; row < rows; ++row) {
        html += QStringLiteral("<tr>") + parameterCells(place, words[row]);
        if (row + rows < words.size()) {
            html += parameterCells(place, words[row + rows]);
        } else {
            html += QStringLiteral("<td class=\"label\"></td><td class=\"value\"></td>");
        }
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table>\n");
}

// Words the editor does not show whose stored values differ from the other side.
QString hiddenDifferences(const SensorPlace& place, const QString& otherSource) {
    const SensorRecord* other = place.comparison->otherRecord(place.board, place.sensor.id);
    QStringList items;
    for (int word = 0; word < SensorRecord::kWordCount; ++word) {
        if (EditorShowsStoredValue(word) ||
            !place.comparison->differs(place.board, place.sensor.id, word)) {
            continue;
        }
        const auto [here, there] = DistinctValueTexts(place.sensor.record, *other, 0, word);
        const std::string_view name = kSensorWords.at(static_cast<std::size_t>(word)).name;
        const QString title = QStringLiteral("слово %1").arg(word) +
                              (name.empty() ? QString() : QStringLiteral(" (%1)").arg(text(name)));
        items << title + QStringLiteral(": ") + valueCell(here, there);
    }
    if (items.isEmpty()) return {};
    return QStringLiteral(
               "<p class=\"note\">Слова, которых редактор не показывает, отличаются от "
               "%1: %2.</p>\n")
        .arg(text(otherSource), items.join(QStringLiteral("; ")));
}

QString sensorSection(const SensorPlace& place, const QString& otherSource) {
    QString html = QStringLiteral(
                       "<h2 class=\"sensor\">Плата %1, датчик %2</h2>\n"
                       "<p class=\"sensor-id\">ID датчика %3</p>\n")
                       .arg(place.board)
                       .arg(text(sensorLine(place.sensor.id)), text(SensorIdText(place.sensor.id)));
    const bool compared = place.comparison != nullptr;
    if (compared && place.comparison->otherRecord(place.board, place.sensor.id) == nullptr) {
        html += QStringLiteral("<p class=\"note\">Этого датчика нет в %1.</p>\n")
                    .arg(text(otherSource));
    }
    for (EditorPage page : kEditorPages) html += pageTable(place, page);
    if (compared && place.comparison->otherRecord(place.board, place.sensor.id) != nullptr) {
        html += hiddenDifferences(place, otherSource);
    }
    return html;
}

}  // namespace

std::vector<const SensorImage*> sortedSensors(const BoardImage& board) {
    std::vector<const SensorImage*> sensors;
    for (const SensorImage& sensor : board.sensors) sensors.push_back(&sensor);
    std::sort(sensors.begin(), sensors.end(),
              [](const SensorImage* a, const SensorImage* b) { return a->id < b->id; });
    return sensors;
}

QString sensorSections(const TokenImage& image, const ReportComparison* comparison,
                       const QString& otherSource) {
    QString html;
    for (const BoardImage& board : image.boards) {
        for (const SensorImage* sensor : sortedSensors(board)) {
            html += sensorSection({board.number, *sensor, comparison}, otherSource);
        }
    }
    return html;
}

}  // namespace reporthtml

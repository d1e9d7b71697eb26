#pragma once

// Pieces the report's HTML is made of, shared by its page 1 and its sensor sections.

#include <QString>
#include <string>
#include <string_view>

#include "app/companion/report_comparison.h"
#include "app/companion/report_subject.h"

namespace reporthtml {

QString text(std::string_view utf8);  // escaped for HTML
QString text(const QString& plain);   // escaped for HTML

// The case a source is named in: "токен 0" / "резервная копия tank3.json", "от токена 0" /
// "от резервной копии tank3.json", "в токене 0" / "в резервной копии tank3.json".
enum class Case { Nominative, Genitive, Prepositional };

QString sourceText(const ReportSubject& subject, Case grammaticalCase = Case::Nominative);

// A value cell's contents: the value, and when it differs from the other side, a mark with
// the other side's value ("<b>2,5</b> ≠ 0,1"); otherText empty means no mark.
QString valueCell(const QString& value, const QString& otherText);

// The sensor of a board as the sensors window lists it: "1 - ЗКВ700.22".
QString sensorLine(SensorId sensor);

// The sections of every sensor, in board order, sensors ascending as the sensors window sorts
// them.
QString sensorSections(const TokenImage& image, const ReportComparison* comparison,
                       const ReportSubject* against);

// The sensors of a board, ascending.
std::vector<const SensorImage*> sortedSensors(const BoardImage& board);

}  // namespace reporthtml

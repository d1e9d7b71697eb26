#pragma once

// The editor's mapping between a sensor record and its controls. Every control that shows a
// word carries the word number in its "tag" property; all other controls have none (tag 0).
// Words 29 to 59 are edit boxes with floats in the editor's general format, words 2, 8 and 14
// check boxes, every other tagged word an edit box with a signed decimal integer.

#include <QString>
#include <QWidget>
#include <stdexcept>
#include <vector>

#include "sensors/records/sensor_record.h"

class QLineEdit;

// Raised when an edit box holds text that is not a number of its word's kind, or a float
// beyond single precision; names the box.
class NotANumber : public std::runtime_error {
  public:
    NotANumber(const QString& message, QWidget* control);
    QWidget* control() const { return control_; }

  private:
    QWidget* control_;
};

// The word number a control shows; 0 when it shows none.
int ControlTag(const QObject& control);

// The controls of form with a nonzero tag, in the form's component order.
std::vector<QWidget*> TaggedControls(const QWidget& form);

// Fills every tagged control of form from record.
void ShowRecordInControls(const QWidget& form, const SensorRecord& record);

// A record built from the tagged controls of form, in component order, with every word that
// has no control (and word 3) left 0. Stops at the first edit box that holds no number (or a
// float too large for single precision) with NotANumber naming its text.
SensorRecord RecordFromControls(const QWidget& form);

// Sets an edit box's text whatever its length. The box's maximum length limits only what the
// user types: text set here is never cut, the limit grows to hold it.
void SetEditText(QLineEdit& edit, const QString& text);

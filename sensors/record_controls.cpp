/*
 * Moves a sensor record to and from the widgets of a form. Each widget's "tag" property gives the
 * word it shows. Both directions walk TaggedControls: check boxes carry the word as set or clear,
 * and line edits carry it as text. Parsing throws NotANumber pointing at the offending box.
 * SetEditText saves each box's original maximum length in a dynamic property on first use, so
 * later widening never loses it.
 */
#include "sensors/record_controls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QVariant>
#include <algorithm>
#include <cmath>

#include "sensors/records/sensor_words.h"
#include "sensors/records/word_text.h"
#include "ui/logic/window_texts.h"
#include "ui/number_text/number_text.h"

namespace {

constexpr const char* kTagProperty = "tag";
// The maximum length the form gave an edit box, kept when SetEditText widens it.
constexpr const char* kTypingLimitProperty = "typingLimit";
constexpr int kTankNameWord = 3;

// A finite number that single precision cannot hold would be stored as an infinity.
bool fitsSinglePrecision(double value) {
    // Text that parses to infinity or NaN passes. Only a finite value that becomes infinite as a
    // float is refused.
    return !std::isfinite(value) || std::isfinite(static_cast<float>(value));
}

void storeText(SensorRecord& record, int word, QLineEdit& edit) {
    const QString text = edit.text();
    if (KindOfWord(word) == WordKind::Float) {
        const std::optional<double> value = TextToFloat(text);
        if (!value || !fitsSinglePrecision(*value)) {
            throw NotANumber(WindowTexts::notANumber(text), &edit);
        }
        record.setFloatWord(word, static_cast<float>(*value));
        return;
    }
    const std::optional<std::int32_t> value = TextToInteger(text);
    if (!value) {
        throw NotANumber(WindowTexts::notAnInteger(text), &edit);
    }
    record.setIntWord(word, *value);
}

}  // namespace

NotANumber::NotANumber(const QString& message, QWidget* control)
    : std::runtime_error(message.toStdString()), control_(control) {}

int ControlTag(const QObject& control) {
    // A widget without the property gives an invalid QVariant, whose toInt is 0, so it counts as
    // untagged.
    return control.property(kTagProperty).toInt();
}

std::vector<QWidget*> TaggedControls(const QWidget& form) {
    std::vector<QWidget*> controls;
    // findChildren searches all descendants, so controls nested inside pages and group boxes are
    // found too.
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        if (ControlTag(*widget) != 0) controls.push_back(widget);
    }
    return controls;
}

void ShowRecordInControls(const QWidget& form, const SensorRecord& record) {
    for (QWidget* control : TaggedControls(form)) {
        const int word = ControlTag(*control);
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            // Any nonzero bit pattern checks the box. Reading back stores exactly 1 or 0.
            box->setChecked(record.wordBits(word) != 0);
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            SetEditText(*edit, EditorWordText(record, word));
        }
    }
}

SensorRecord RecordFromControls(const QWidget& form) {
    SensorRecord record;
    for (QWidget* control : TaggedControls(form)) {
        const int word = ControlTag(*control);
        // Word 3 is never read from its control, so the returned record always has it 0.
        if (word == kTankNameWord) continue;
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            record.setIntWord(word, box->isChecked() ? 1 : 0);
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            storeText(record, word, *edit);
        }
    }
    return record;
}

void SetEditText(QLineEdit& edit, const QString& text) {
    QVariant limit = edit.property(kTypingLimitProperty);
    if (!limit.isValid()) {
        limit = edit.maxLength();
        edit.setProperty(kTypingLimitProperty, limit);
    }
    // Suppose the form's limit is 10. A 25-character text raises the limit to 25. A later
    // 4-character text sets it back to max(10, 4) = 10, because the saved limit, not the current
    // one, is compared.
    edit.setMaxLength(std::max(limit.toInt(), static_cast<int>(text.size())));
    edit.setText(text);
}

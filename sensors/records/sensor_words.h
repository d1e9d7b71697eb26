#pragma once

// What each of a sensor record's 85 words is: its name, kind, editor page and caption.

#include <array>
#include <string_view>
#include <vector>

#include "sensors/records/sensor_record.h"

enum class WordKind { Integer, Float, Flag };

enum class EditorPage { None, Setup, System, Tuning, Extra };

struct SensorWord {
    int number;
    std::string_view name;  // empty for words without a control
    WordKind kind;
    EditorPage page;           // None for words without a control
    std::string_view caption;  // label beside the control, numbered by position on its page
};

// All 85 words in word order: entry n describes word n.
extern const std::array<SensorWord, SensorRecord::kWordCount> kSensorWords;

// Kind of a word by its number alone: Float for 29 to 59, Flag for 2, 8 and 14.
WordKind KindOfWord(int word);

// "Установочные", "Системные", "Настроечные", "Дополнительные"; empty for None.
std::string_view EditorPageTitle(EditorPage page);

// The editor's four pages, in the order of their tabs.
inline constexpr std::array<EditorPage, 4> kEditorPages{EditorPage::Setup, EditorPage::System,
                                                        EditorPage::Tuning, EditorPage::Extra};

// The words a page of the editor shows, in the order of their labels (the position that starts
// each caption).
std::vector<int> WordsOnEditorPage(EditorPage page);

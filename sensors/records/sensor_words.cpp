/*
 * Describes every record word in a table indexed by word number. From it the file derives word
 * kinds, the editor's page titles and the order of controls on each page. KindOfWord reads the
 * entry at the word's index, so the table must stay in word order, with entry n describing word n.
 * WordsOnEditorPage picks a page's entries and orders them by the number their caption starts
 * with. Table order and caption order differ on the Tuning page: word 25 is captioned 4 and word
 * 23 is captioned 6.
 */
#include "sensors/records/sensor_words.h"

#include <algorithm>
#include <charconv>

namespace {

// The position a caption starts with: 8 for "8. vAir".
int CaptionPosition(std::string_view caption) {
    // Stays 0 when the caption does not start with a digit, as for the empty captions of words
    // without a control, or when the digits overflow an int.
    int position = 0;
    // from_chars reads leading decimal digits and stops at the first other character, so "20.
    // ZonePor" gives 20; its result code is not checked.
    std::from_chars(caption.data(), caption.data() + caption.size(), position);
    return position;
}

}  // namespace

// Words 0, 1, 19 and 64 to 84 have no control; word 3's box shows the sensor's number and
// type instead of the word.
const std::array<SensorWord, SensorRecord::kWordCount> kSensorWords{{
    {0, "", WordKind::Integer, EditorPage::None, ""},
    {1, "", WordKind::Integer, EditorPage::None, ""},
    {2, "Scan", WordKind::Flag, EditorPage::Setup, "1. Scan (On/Off)"},
    {3, "TankName", WordKind::Integer, EditorPage::Setup, "2. TankName"},
    {4, "LengthSensor", WordKind::Integer, EditorPage::Setup, "3. LengthSensor (sm)"},
    {5, "IMatl", WordKind::Integer, EditorPage::Setup, "4. IMatl"},
    {6, "Config", WordKind::Integer, EditorPage::Setup, "5. Config"},
    {7, "ReceiveMode", WordKind::Integer, EditorPage::Setup, "6. ReceiveMode"},
    {8, "RefMode", WordKind::Flag, EditorPage::Setup, "7. RefMode"},
    {9, "Attenuation", WordKind::Integer, EditorPage::Setup, "8. Attenuation (RefOutput)"},
    {10, "RefLimit", WordKind::Integer, EditorPage::Setup, "9. RefLimit (mV)"},
    {11, "RecalCount", WordKind::Integer, EditorPage::Setup, "10. RecalCount"},
    {12, "Hk", WordKind::Integer, EditorPage::Setup, "11. Hk"},
    {13, "Hf", WordKind::Integer, EditorPage::Setup, "12. Hf"},
    {14, "IBB", WordKind::Flag, EditorPage::System, "1. IBB"},
    {15, "Fmin", WordKind::Integer, EditorPage::System, "2. Fmin"},
    {16, "Fmax", WordKind::Integer, EditorPage::System, "3. Fmax"},
    {17, "Fstep", WordKind::Integer, EditorPage::System, "4. Fstep"},
    {18, "Dfmin", WordKind::Integer, EditorPage::System, "5. Dfmin"},
    {19, "", WordKind::Integer, EditorPage::None, ""},
    {20, "Istart", WordKind::Integer, EditorPage::Tuning, "1. Istart"},
    {21, "Iend", WordKind::Integer, EditorPage::Tuning, "2. Iend"},
    {22, "Less", WordKind::Integer, EditorPage::Tuning, "3. Less"},
    {23, "Ks1", WordKind::Integer, EditorPage::Tuning, "6. Ks1"},
    {24, "Ks2", WordKind::Integer, EditorPage::Tuning, "7. Ks2"},
    {25, "CalPor", WordKind::Integer, EditorPage::Tuning, "4. CalPor"},
    {26, "IkonDelay", WordKind::Integer, EditorPage::Tuning, "5. IkonDelay"},
    {27, "ZonePor", WordKind::Integer, EditorPage::Tuning, "20. ZonePor"},
    {28, "Gradient", WordKind::Integer, EditorPage::Tuning, "16. Gradient"},
    {29, "vAir", WordKind::Float, EditorPage::Tuning, "8. vAir"},
    {30, "vOil", WordKind::Float, EditorPage::Tuning, "9. vOil"},
    {31, "vOil2", WordKind::Float, EditorPage::Tuning, "10. vOil2"},
    {32, "vEmal", WordKind::Float, EditorPage::Tuning, "11. vEmal"},
    {33, "vWater", WordKind::Float, EditorPage::Tuning, "12. vWater"},
    {34, "sensiv", WordKind::Float, EditorPage::Tuning, "13. sensiv"},
    {35, "high", WordKind::Float, EditorPage::Tuning, "14. high"},
    {36, "low", WordKind::Float, EditorPage::Tuning, "15. low"},
    {37, "ikonPor", WordKind::Float, EditorPage::Tuning, "17. ikonPor"},
    {38, "releMax", WordKind::Float, EditorPage::Tuning, "18. releMax"},
    {39, "releMin", WordKind::Float, EditorPage::Tuning, "19. releMin"},
    {40, "postZone", WordKind::Float, EditorPage::Tuning, "21. postZone"},
    {41, "varZone", WordKind::Float, EditorPage::Tuning, "22. varZone"},
    {42, "post", WordKind::Float, EditorPage::Tuning, "23. post"},
    {43, "var", WordKind::Float, EditorPage::Tuning, "24. var"},
    {44, "maxAmpl", WordKind::Float, EditorPage::Tuning, "25. maxAmpl"},
    {45, "minEmal", WordKind::Float, EditorPage::Tuning, "26. minEmal"},
    {46, "addFloat11", WordKind::Float, EditorPage::Extra, "1. addFloat11"},
    {47, "addFloat12", WordKind::Float, EditorPage::Extra, "2. addFloat12"},
    {48, "addFloat13", WordKind::Float, EditorPage::Extra, "3. addFloat13"},
    {49, "addFloat14", WordKind::Float, EditorPage::Extra, "4. addFloat14"},
    {50, "addFloat21", WordKind::Float, EditorPage::Extra, "5. addFloat21"},
    {51, "addFloat22", WordKind::Float, EditorPage::Extra, "6. addFloat22"},
    {52, "addFloat23", WordKind::Float, EditorPage::Extra, "7. addFloat23"},
    {53, "addFloat24", WordKind::Float, EditorPage::Extra, "8. addFloat24"},
    {54, "addFloat31", WordKind::Float, EditorPage::Extra, "9. addFloat31"},
    {55, "addFloat32", WordKind::Float, EditorPage::Extra, "10. addFloat32"},
    {56, "addFloat33", WordKind::Float, EditorPage::Extra, "11. addFloat33"},
    {57, "addFloat41", WordKind::Float, EditorPage::Extra, "13. addFloat41"},
    {58, "addFloat42", WordKind::Float, EditorPage::Extra, "14. addFloat42"},
    {59, "addFloat43", WordKind::Float, EditorPage::Extra, "15. addFloat43"},
    {60, "AddInt1", WordKind::Integer, EditorPage::Extra, "16. AddInt1"},
    {61, "AddInt2", WordKind::Integer, EditorPage::Extra, "17. AddInt2"},
    {62, "AddInt3", WordKind::Integer, EditorPage::Extra, "18. AddInt3"},
    {63, "AddInt4", WordKind::Integer, EditorPage::Extra, "19. AddInt4"},
    {64, "", WordKind::Integer, EditorPage::None, ""},
    {65, "", WordKind::Integer, EditorPage::None, ""},
    {66, "", WordKind::Integer, EditorPage::None, ""},
    {67, "", WordKind::Integer, EditorPage::None, ""},
    {68, "", WordKind::Integer, EditorPage::None, ""},
    {69, "", WordKind::Integer, EditorPage::None, ""},
    {70, "", WordKind::Integer, EditorPage::None, ""},
    {71, "", WordKind::Integer, EditorPage::None, ""},
    {72, "", WordKind::Integer, EditorPage::None, ""},
    {73, "", WordKind::Integer, EditorPage::None, ""},
    {74, "", WordKind::Integer, EditorPage::None, ""},
    {75, "", WordKind::Integer, EditorPage::None, ""},
    {76, "", WordKind::Integer, EditorPage::None, ""},
    {77, "", WordKind::Integer, EditorPage::None, ""},
    {78, "", WordKind::Integer, EditorPage::None, ""},
    {79, "", WordKind::Integer, EditorPage::None, ""},
    {80, "", WordKind::Integer, EditorPage::None, ""},
    {81, "", WordKind::Integer, EditorPage::None, ""},
    {82, "", WordKind::Integer, EditorPage::None, ""},
    {83, "", WordKind::Integer, EditorPage::None, ""},
    {84, "", WordKind::Integer, EditorPage::None, ""},
}};

WordKind KindOfWord(int word) {
    // at() throws std::out_of_range for a word outside 0 to 84; a negative word becomes a huge
    // index through the size_t cast and is refused the same way.
    return kSensorWords.at(static_cast<std::size_t>(word)).kind;
}

std::string_view EditorPageTitle(EditorPage page) {
    switch (page) {
        case EditorPage::Setup:
            return "Установочные";
        case EditorPage::System:
            return "Системные";
        case EditorPage::Tuning:
            return "Настроечные";
        case EditorPage::Extra:
            return "Дополнительные";
        // None has no title and falls through to the empty return below.
        case EditorPage::None:
            break;
    }
    // Reached for None and for any value outside the named enumerators, giving an empty view.
    return {};
}

std::vector<int> WordsOnEditorPage(EditorPage page) {
    std::vector<const SensorWord*> words;
    for (const SensorWord& word : kSensorWords) {
        // Asking for None yields an empty list, even though every uncaptioned word carries None.
        if (word.page == page && page != EditorPage::None) words.push_back(&word);
    }
    // stable_sort keeps table order among equal positions. On the Tuning page, table order 20 to
    // 28 with positions 1, 2, 3, 6, 7, 4, 5, 20, 16 becomes words 20, 21, 22, 25, 26, 23, 24, and
    // word 29 (position 8) follows.
    std::stable_sort(words.begin(), words.end(), [](const SensorWord* a, const SensorWord* b) {
        // Each comparison parses both captions again; the pages hold at most a few dozen words.
        return CaptionPosition(a->caption) < CaptionPosition(b->caption);
    });
    std::vector<int> numbers;
    numbers.reserve(words.size());
    // The pointers point into the static table, so they stay valid until the numbers are copied
    // out here.
    for (const SensorWord* word : words) numbers.push_back(word->number);
    return numbers;
}

#pragma once

// A sensor's parameter record: 85 numbered 32-bit words, 340 bytes, every word little-endian.
// Words 29 to 59 are single-precision floats, the others signed integers, of which 2, 8 and
// 14 are on/off flags. The word number is the word's one identity: the Tag of its editor
// control and its key in a parameter file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SensorRecord {
  public:
    static constexpr int kWordCount = 85;
    static constexpr std::size_t kByteCount = 340;
    using Bytes = std::array<std::uint8_t, kByteCount>;

    SensorRecord() = default;  // all zero: every integer 0, every float +0.0
    explicit SensorRecord(const Bytes& bytes) : bytes_(bytes) {}

    // Word access, whatever the host's byte order. A word number outside 0 to 84 throws
    // std::out_of_range.
    std::uint32_t wordBits(int word) const;
    void setWordBits(int word, std::uint32_t bits);
    std::int32_t intWord(int word) const;
    void setIntWord(int word, std::int32_t value);
    float floatWord(int word) const;
    void setFloatWord(int word, float value);

    const Bytes& bytes() const { return bytes_; }
    Bytes& bytes() { return bytes_; }

    bool operator==(const SensorRecord&) const = default;

  private:
    Bytes bytes_{};
};

// ---- The words ----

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

// ---- Sensor IDs ----

// The FileId of a sensor file inside its board directory.
using SensorId = std::uint16_t;

inline constexpr SensorId kSensorId700_00 = 0x1001;       // ЗКВ700.00, number 1
inline constexpr SensorId kFirstSensorId700_22 = 0x2000;  // ЗКВ700.22, number 1
inline constexpr SensorId kLastSensorId700_22 = 0x200F;   // ЗКВ700.22, number 16
inline constexpr int kSensorsPerBoard = 17;

// The 17 valid sensor IDs, ascending: 0x1001, 0x2000 to 0x200F.
const std::array<SensorId, kSensorsPerBoard>& ValidSensorIds();
bool IsValidSensorId(SensorId id);

enum class SensorType { Zkv700_00, Zkv700_22 };

struct SensorDesignation {
    SensorType type;
    int number;  // zero or negative for some foreign IDs
    bool operator==(const SensorDesignation&) const = default;
};

// Board sensor list: 0x1001 is ЗКВ700.00 number 1, every other ID ЗКВ700.22 number ID - 8191.
SensorDesignation DecodeByListRule(SensorId id);
// Parameter editor: from 0x2000 up ЗКВ700.22 number ID - 8191, below ЗКВ700.00 number
// ID - 4096.
SensorDesignation DecodeByEditorRule(SensorId id);

// A line of the board sensor list: "ЗКВ700.00", or the number and " - ЗКВ700.22" ("3 - ЗКВ700.22"
// for 0x2002).
std::string SensorListLine(SensorId id);
// The editor's tank name: the number and " (ЗКВ700.00)" or " (ЗКВ700.22)" ("1 (ЗКВ700.00)" for
// 0x1001).
std::string SensorTankName(SensorId id);

// ---- Transfer to and from a token ----

// Reads the sensor file (board, id) of the token in `slot` into destination: its first 340
// bytes, zero words past the end of a shorter file. False on any failure, destination then
// untouched. No message is shown.
bool ReadSensorRecord(std::uint16_t slot, std::uint16_t board, SensorId id,
                      SensorRecord& destination);

// Replaces the sensor file (board, id) of the token in `slot` by a 340-byte file holding
// source's bytes as they are; creates it when missing. True when the token holds the new file.
// After a failure the token may hold no file or a partly written one at that path.
bool WriteSensorRecord(std::uint16_t slot, std::uint16_t board, SensorId id,
                       const SensorRecord& source);

// The sensor IDs the add-sensor dialog offers for a board.

#include "sensors/records/sensor_candidates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::vector<SensorCandidate>& candidates) {
    std::vector<std::string> lines;
    for (const auto& candidate : candidates) lines.push_back(candidate.line);
    return lines;
}

// "n - ZKV700.22" for every n in numbers.
std::vector<std::string> Lines700_22(std::vector<int> numbers) {
    std::vector<std::string> lines;
    for (const int n : numbers) lines.push_back(std::to_string(n) + " - ZKV700.22");
    return lines;
}

std::vector<int> Numbers(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
}

// The window's 17-entry table: the IDs sorted from entry 0, zeros after.
std::array<SensorId, kSensorsPerBoard> Table(std::vector<SensorId> ids) {
    std::array<SensorId, kSensorsPerBoard> table{};
    std::copy(ids.begin(), ids.end(), table.begin());
    return table;
}

TEST(SensorCandidatesTest, EmptyBoardOffersAllSeventeen) {
    const auto candidates = SensorCandidates(Table({}));
    std::vector<std::string> expected{"ZKV700.00"};
    for (const auto& line : Lines700_22(Numbers(1, 16))) expected.push_back(line);
    EXPECT_EQ(Lines(candidates), expected);
    // The line of number 5.
    EXPECT_EQ(candidates[5].line, "5 - ZKV700.22");
    EXPECT_EQ(candidates[5].id, 0x2004);
    EXPECT_EQ(candidates[0].id, 0x1001);
}

TEST(SensorCandidatesTest, ExistingSensorsAreNotOffered) {
    std::vector<int> withoutTwo = Numbers(1, 16);
    withoutTwo.erase(withoutTwo.begin() + 1);
    EXPECT_EQ(Lines(SensorCandidates(Table({0x1001, 0x2001}))), Lines700_22(withoutTwo));

    std::vector<std::string> expected{"ZKV700.00"};
    for (const auto& line : Lines700_22(Numbers(2, 16))) expected.push_back(line);
    EXPECT_EQ(Lines(SensorCandidates(Table({0x2000}))), expected);
}

TEST(SensorCandidatesTest, FullBoardOffersNothing) {
    const auto& all = ValidSensorIds();
    EXPECT_TRUE(SensorCandidates(all).empty());
}

// IDs that are no sensor IDs neither hide a free sensor nor make an existing one look free.
TEST(SensorCandidatesTest, ForeignIdsChangeNothing) {
    std::vector<std::string> expected = Lines700_22(Numbers(2, 16));
    EXPECT_EQ(Lines(SensorCandidates(Table({0x0500, 0x1001, 0x2000}))), expected);

    // Sixteen foreign IDs fill the table up to its last entry; the one valid sensor is 0x2003.
    std::vector<SensorId> crowded;
    for (SensorId id = 0x0100; id < 0x0110; ++id) crowded.push_back(id);
    crowded.push_back(0x2003);
    const auto candidates = SensorCandidates(Table(crowded));
    EXPECT_EQ(candidates.size(), 16U);
    for (const auto& candidate : candidates) EXPECT_NE(candidate.id, 0x2003);

    // A listing longer than the table: a sensor past entry 16 is still not offered.
    std::vector<SensorId> listing = crowded;
    listing.insert(listing.begin(), {0x0001, 0x0002, 0x0003});
    for (const auto& candidate : SensorCandidates(listing)) EXPECT_NE(candidate.id, 0x2003);
}

}  // namespace

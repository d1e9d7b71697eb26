// diff: two tokens, or a token and a backup file, compared parameter by parameter.

#include "app/companion/commands.h"
#include "app/companion/image_diff.h"
#include "app/companion/image_source.h"

ExitStatus RunDiff(const std::string& a, const std::string& b, bool json,
                   const CommandOutput& output) {
    // Both images are loaded before anything is printed. The progress line on standard error is
    // then cleared, so it does not run into the result on out.
    ProgressLine progress = ProgressLine::onStandardError();
    const NamedImage imageA = LoadImage(a, progress);
    const NamedImage imageB = LoadImage(b, progress);
    progress.clear();
    const std::vector<ImageDifference> differences = CompareImages(imageA.image, imageB.image);
    if (json) {
        Json list = Json::array();
        for (const ImageDifference& difference : differences) {
            list.push_back(DifferenceToJson(difference));
        }
        // The document holds both labels and the list, which is empty when the sides agree.
        const Json document = {{"a", imageA.label}, {"b", imageB.label}, {"differences", list}};
        std::fputs(JsonText(document).c_str(), output.out);
    } else {
        for (const ImageDifference& difference : differences) {
            std::fprintf(output.out, "%s\n",
                         DescribeDifference(difference, imageA.label, imageB.label).c_str());
        }
    }
    // Status 1 tells scripts that the sides differ; it is an outcome, not a failure.
    return differences.empty() ? ExitStatus::Ok : ExitStatus::Differences;
}

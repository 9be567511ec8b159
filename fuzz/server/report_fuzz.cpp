// Report queries from outside: any text either decodes to a report whose
// every field is in shape, or is refused without touching the report; the
// reply built from such a report never carries a "{" inside a field.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "server/report.h"
#include "server/board_render.h"
#include "tests/server/encode.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

const scores::ReportDecoder &Decoder() {
    static const scores::ReportDecoder decoder(scorestest::kKeyword, 513, {1}, scores::Limits{});
    return decoder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    // First byte even: the input is the raw query; odd: it is a payload that
    // gets the game's scramble and escapes first, so mutations reach the
    // field checks and not only the unscramble.
    std::string query = input;
    if (size > 0 && (data[0] & 1)) query = scorestest::Query(input.substr(1));

    scores::Report report;
    report.id = "untouched";
    const scores::ReportError error = Decoder().Decode(query, report);
    if (error != scores::ReportError::None) {
        Check(report.id == "untouched");
        Check(scores::ErrorStatus(error) == 400 || scores::ErrorStatus(error) == 422);
        return 0;
    }
    Check(report.id.size() == scores::kIdLength);
    for (char c : report.id) Check(c >= '0' && c <= '9');
    Check(report.name.size() == scores::kNameLength);
    for (char c : report.name) Check(c >= 32 && c <= 123);
    for (const scores::GameBest &b : report.best) {
        Check(b.score >= 0 && b.score <= scores::Limits{}.maxScore);
        Check(b.events >= 0 && b.events <= b.score);
    }
    scores::Tables tables;
    tables[0].push_back({report.id, report.name, report.best[0].score, report.best[0].events});
    const std::string reply = scores::BuildReply(tables);
    Check(reply.rfind("OnlineScores{", 0) == 0);
    std::size_t fields = 1;
    for (char c : reply) fields += c == '{';
    Check(fields == 67);
    return 0;
}

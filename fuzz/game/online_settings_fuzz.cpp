// Online settings texts from outside: either both values come back, each of
// the allowed form, or neither does.
#include <cstdint>
#include <cstdlib>

#include "engine/net/databuffer.h"
#include "game/online_client.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const String text = String::DecodeText(data, size);
    String url = "x", keyword = "x";
    const bool ok = bb_game_ParseScoreSettings(text, &url, &keyword);
    if (!ok) {
        Check(url.Empty() && keyword.Empty());
        return 0;
    }
    Check(text.Length() <= kScoreSettingsBytes);
    Check(url.StartsWith("http://") && url.Length() > 7 && !url.EndsWith("/"));
    for (char16_t c : url.Units()) Check(c > 32 && c < 127 && c != '?' && c != '#' && c != '@');
    Check(!keyword.Empty() && keyword.Length() <= 255);
    for (char16_t c : keyword.Units()) Check(c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    return 0;
}

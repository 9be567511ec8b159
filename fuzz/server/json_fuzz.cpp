// Names and other stored text written into the JSON API, whatever bytes
// they hold. The literal is one JSON string that a strict reader takes
// whole; it reads back as the text itself when the text is valid UTF-8,
// and otherwise as the text with each byte that is not part of a valid
// sequence replaced by U+FFFD; it is valid UTF-8 itself, and holds no raw
// control character, no character that means something in HTML and no
// U+2028 or U+2029 (so it may also sit inside a page's script).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/board_render.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// The code point of the well-formed UTF-8 sequence at `at` and its length,
// or length 0.
std::size_t Sequence(std::string_view s, std::size_t at, std::uint32_t &code) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t n = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if ((lead & 0xe0) == 0xc0) {
        n = 2, code = lead & 0x1fu;
    } else if ((lead & 0xf0) == 0xe0) {
        n = 3, code = lead & 0x0fu;
    } else if ((lead & 0xf8) == 0xf0) {
        n = 4, code = lead & 0x07u;
    } else {
        return 0;
    }
    if (s.size() - at < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(at + k) & 0xc0) != 0x80) return 0;
        code = code << 6 | (byte(at + k) & 0x3fu);
    }
    // The shortest form only, no surrogates, nothing past U+10FFFF.
    static constexpr std::uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[n] || code > 0x10ffff || (code >= 0xd800 && code < 0xe000)) return 0;
    return n;
}

void Append(std::string &out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Hex4(std::string_view s, std::size_t at, std::uint32_t &code) {
    if (s.size() - at < 4) return false;
    code = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const int h = Hex(s[at + k]);
        if (h < 0) return false;
        code = code << 4 | static_cast<std::uint32_t>(h);
    }
    return true;
}

// A strict reader of one JSON string literal that must fill `json` exactly.
bool Read(std::string_view json, std::string &text) {
    if (json.size() < 2 || json.front() != '"' || json.back() != '"') return false;
    const std::string_view body = json.substr(1, json.size() - 2);
    for (std::size_t i = 0; i < body.size();) {
        const char c = body[i];
        if (c == '"' || static_cast<std::uint8_t>(c) < 0x20) return false;
        if (c != '\\') {
            text += c;
            ++i;
            continue;
        }
        if (++i == body.size()) return false;
        const char e = body[i++];
        switch (e) {
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case '/': text += '/'; break;
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'u': {
            std::uint32_t code = 0;
            if (!Hex4(body, i, code)) return false;
            i += 4;
            if (code >= 0xdc00 && code < 0xe000) return false;
            if (code >= 0xd800 && code < 0xdc00) {
                std::uint32_t low = 0;
                if (body.substr(i, 2) != "\\u" || !Hex4(body, i + 2, low) || low < 0xdc00 || low >= 0xe000)
                    return false;
                i += 6;
                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
            }
            Append(text, code);
            break;
        }
        default: return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::string json = scores::JsonString(text);

    std::string expected;
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t code = 0;
        const std::size_t n = Sequence(text, i, code);
        if (n == 0) {
            Append(expected, 0xfffd);
            ++i;
        } else {
            expected.append(text.substr(i, n));
            i += n;
        }
    }
    std::string read;
    Check(Read(json, read));
    Check(read == expected);

    for (std::size_t i = 0; i < json.size();) {
        std::uint32_t code = 0;
        const std::size_t n = Sequence(json, i, code);
        Check(n > 0);
        Check(code >= 0x20 && code != 0x7f && code != '<' && code != '>' && code != '&' && code != '\'' &&
              code != 0x2028 && code != 0x2029);
        i += n;
    }
    return 0;
}

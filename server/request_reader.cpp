#include "server/request_reader.h"

#include <algorithm>

namespace scores {
namespace {

constexpr std::string_view kMethods[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"};

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view TrimSpace(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A header name: visible ASCII without separators.
bool Token(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || c == ':' || c == '"' || c == '(' || c == ')' || c == ',' || c == '/' ||
            c == ';' || c == '<' || c == '=' || c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' ||
            c == ']' || c == '{' || c == '}')
            return false;
    }
    return true;
}

// The start of `s` as a log field.
std::string Field(std::string_view s) {
    constexpr std::size_t kLongest = 128;
    return s.empty() ? std::string("-") : std::string(s.substr(0, kLongest));
}

}  // namespace

RequestReader::Status RequestReader::Scan(std::string_view bytes) {
    if (status_ != Status::NeedMore) return status_;
    if (headSize_ > 0) {
        if (bytes.size() >= headSize_ + bodySize_) status_ = Status::Ready;
        return status_;
    }
    // A client may send an empty line or two before a request (some do after
    // a body); they are skipped, within the head limit.
    while (lines_ == 0 && skipped_ < bytes.size() && (bytes[skipped_] == '\r' || bytes[skipped_] == '\n')) {
        ++skipped_;
        lineStart_ = scanned_ = skipped_;
        if (skipped_ > limits_.maxHead) return Refuse(400);
    }
    while (true) {
        const std::size_t end = bytes.find('\n', scanned_);
        if (end == std::string_view::npos) {
            scanned_ = bytes.size();
            const std::size_t line = bytes.size() - lineStart_;
            if (lines_ == 0 && line > limits_.maxLine) return Refuse(414);
            if (line > limits_.maxLine || bytes.size() > limits_.maxHead) return Refuse(lines_ == 0 ? 414 : 431);
            return status_;
        }
        std::string_view line = bytes.substr(lineStart_, end - lineStart_);
        lineStart_ = scanned_ = end + 1;
        if (line.size() > limits_.maxLine) return Refuse(lines_ == 0 ? 414 : 431);
        if (end + 1 > limits_.maxHead) return Refuse(lines_ == 0 ? 414 : 431);
        // Lines end in CR LF: a bare LF is where readers disagree about where
        // a head ends, so it is refused rather than guessed at.
        if (line.empty() || line.back() != '\r') return Refuse(400);
        line.remove_suffix(1);
        if (lines_++ == 0) {
            if (RequestLine(line) != Status::NeedMore) return status_;
        } else if (line.empty()) {
            return EndOfHead(bytes.size());
        } else if (HeaderLine(line) != Status::NeedMore) {
            return status_;
        }
    }
}

RequestReader::Status RequestReader::RequestLine(std::string_view line) {
    // METHOD SP target SP HTTP/1.x, single spaces.
    const std::size_t a = line.find(' ');
    const std::size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
    if (b == std::string_view::npos || line.find(' ', b + 1) != std::string_view::npos) return Refuse(400);
    const std::string_view method = line.substr(0, a), target = line.substr(a + 1, b - a - 1),
                           version = line.substr(b + 1);
    if (std::find(std::begin(kMethods), std::end(kMethods), method) == std::end(kMethods)) return Refuse(400);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return Refuse(400);
    if (target.empty() || target[0] != '/') return Refuse(400);
    for (char c : target) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127) return Refuse(400);
    }
    if (!limits_.uploadPath.empty() && method == "POST") {
        std::string_view path = target.substr(0, target.find('?'));
        if (path.size() > 1 && path[1] == '/') path.remove_prefix(1);
        upload_ = path == limits_.uploadPath;
    }
    return status_;
}

RequestReader::Status RequestReader::HeaderLine(std::string_view line) {
    if (lines_ - 1 > limits_.maxHeaders) return Refuse(431);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !Token(line.substr(0, colon))) return Refuse(400);
    const std::string_view name = line.substr(0, colon), value = TrimSpace(line.substr(colon + 1));
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 32 && c != '\t') || u == 127) return Refuse(400);
    }
    if (SameLetters(name, "content-length")) {
        // Digits only; a second, different length is a request that two
        // readers would split in two places.
        if (value.empty() || value.size() > 18) return Refuse(value.empty() ? 400 : 413);
        std::size_t length = 0;
        for (char c : value) {
            if (c < '0' || c > '9') return Refuse(400);
            length = length * 10 + static_cast<std::size_t>(c - '0');
        }
        if (sawLength_ && length != bodySize_) return Refuse(400);
        sawLength_ = true;
        bodySize_ = length;
    } else if (SameLetters(name, "transfer-encoding")) {
        chunked_ = true;
    } else if (SameLetters(name, "expect")) {
        expectContinue_ = SameLetters(value, "100-continue");
    }
    return status_;
}

RequestReader::Status RequestReader::EndOfHead(std::size_t size) {
    // A body comes with its length: the routes need no streamed bodies, and
    // one framing rule leaves nothing for two readers to disagree on.
    if (chunked_) return Refuse(411);
    if (bodySize_ > (upload_ ? std::max(limits_.maxBody, limits_.maxUploadBody) : limits_.maxBody)) return Refuse(413);
    headSize_ = lineStart_;
    if (bodySize_ == 0) expectContinue_ = false;
    if (size >= headSize_ + bodySize_) status_ = Status::Ready;
    return status_;
}

std::size_t RequestReader::Wanted(std::size_t have) const {
    if (status_ != Status::NeedMore) return 0;
    const std::size_t goal = headSize_ > 0 ? headSize_ + bodySize_ : limits_.maxHead + 1;
    return goal > have ? goal - have : 1;
}

void RequestReader::Describe(std::string_view bytes, std::string &method, std::string &path) {
    while (!bytes.empty() && (bytes[0] == '\r' || bytes[0] == '\n')) bytes.remove_prefix(1);
    const std::size_t lineEnd = bytes.find_first_of("\r\n");
    const std::string_view line = bytes.substr(0, lineEnd);
    const std::size_t a = line.find(' ');
    // Without a space the first word may still be coming.
    method = a == std::string_view::npos ? std::string("-") : Field(line.substr(0, a));
    if (a == std::string_view::npos) {
        // Assigned as one character, not a literal: g++ 12 at -O3 reports a
        // false -Wrestrict overlap for the literal's copy here.
        path.assign(1, '-');
        return;
    }
    std::string_view target = line.substr(a + 1);
    target = target.substr(0, target.find_first_of(" ?"));
    path = Field(target);
}

}  // namespace scores

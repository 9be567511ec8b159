/*
 * Loads one folder's servable files into memory and answers requests under /play from them. Load
 * keeps only files with safe names and skips files ending in ".gz" as entries of their own. It
 * attaches each file's ".gz" sibling as a precompressed copy and works out its type, ETag and
 * whether browsers may cache it for good. Serve redirects "/play", maps "/play/" to index.html,
 * answers a matching ETag with 304 and otherwise streams the stored bytes. Those bytes are read
 * straight from `files_`, so it must not change while replies are being sent.
 */
#include "server/web_root.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace scores {
namespace {

// A file larger than this makes the whole Load fail.
constexpr size_t kMaxFileBytes = 64u << 20;

bool ReadAll(const std::filesystem::path &path, std::string &out) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The size is checked before reading, so an oversized file is never read.
    if (ec || size > kMaxFileBytes) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    // A file whose length changed while it was read counts as unreadable.
    return out.size() == size;
}

// FNV-1a over the bytes: enough to tell two builds apart for a cache check.
std::string Tag(const std::string &body) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : body) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char text[24];
    // The tag is written as 16 hex digits in quotes, as HTTP writes entity tags; 19 bytes with the
    // terminator fit in 24.
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(h));
    return text;
}

// "name.<12 hex digits>.ext": the build names its program files after their
// content, so a name always means the same bytes.
bool ContentNamed(const std::string &name) {
    const auto first = name.find('.');
    if (first == std::string::npos) return false;
    const auto second = name.find('.', first + 1);
    // For example, "app.0123456789ab.js" passes, but "app.js" (no second dot) and "app.12.js"
    // (wrong length) fail.
    if (second == std::string::npos || second - first - 1 != 12) return false;
    return std::all_of(name.begin() + static_cast<long>(first) + 1, name.begin() + static_cast<long>(second),
                       [](unsigned char c) { return std::isxdigit(c) != 0; });
}

bool AcceptsGzip(const httplib::Request &req) {
    const std::string accept = req.get_header_value("Accept-Encoding");
    std::string lower(accept);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // This is a case-insensitive substring test: any mention of gzip counts unless the text
    // "gzip;q=0" appears.
    return lower.find("gzip") != std::string::npos && lower.find("gzip;q=0") == std::string::npos;
}

void Plain(httplib::Response &res, int status, const char *text) {
    res.status = status;
    res.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
}

}  // namespace

bool WebRoot::SafeName(const std::string &name) {
    // A name that starts with '.' is refused, and '/' is never allowed, so ".." and paths outside
    // the folder cannot match.
    if (name.empty() || name.size() > 128 || name[0] == '.') return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '.' || c == '-' || c == '_';
    });
}

std::string WebRoot::TypeOf(const std::string &name) {
    auto ends = [&](const char *ext) {
        const std::string e(ext);
        return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
    };
    // The first matching suffix wins, and an unknown suffix falls back to octet-stream.
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".wasm")) return "application/wasm";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".png")) return "image/png";
    if (ends(".ico")) return "image/x-icon";
    if (ends(".ogg")) return "audio/ogg";
    return "application/octet-stream";
}

bool WebRoot::Load(const std::string &folder, std::string &error) {
    // `files_` is cleared first, so a failed Load leaves nothing to serve. An empty folder setting
    // succeeds with no files, and Serve then answers 404.
    files_.clear();
    if (folder.empty()) return true;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        error = "web_root " + folder + ": " + ec.message();
        return false;
    }
    std::map<std::string, File> files;
    for (const auto &entry : it) {
        const std::string name = entry.path().filename().string();
        // Entries that are not regular files, or have unsafe names, are skipped silently.
        if (!entry.is_regular_file(ec) || !SafeName(name)) continue;
        // A ".gz" file is served only as the copy of the same name without that suffix; one
        // without such a file is ignored.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0) continue;
        File file;
        if (!ReadAll(entry.path(), file.body)) {
            error = "web_root: cannot read " + entry.path().string();
            return false;
        }
        const auto gz = entry.path().string() + ".gz";
        // An unreadable ".gz" copy only means serving the plain body, unlike an unreadable main
        // file.
        if (std::filesystem::is_regular_file(gz, ec) && !ReadAll(gz, file.gzip)) file.gzip.clear();
        file.type = TypeOf(name);
        file.etag = Tag(file.body);
        file.immutable = ContentNamed(name);
        files.emplace(name, std::move(file));
    }
    // index.html is required because "/play/" maps to it.
    if (!files.count("index.html")) {
        error = "web_root " + folder + " has no index.html";
        return false;
    }
    files_ = std::move(files);
    return true;
}

// The prefix is "/play/", so a path such as "/playground" is not claimed.
bool WebRoot::Claims(const std::string &path) { return path == "/play" || path.rfind("/play/", 0) == 0; }

void WebRoot::Serve(const httplib::Request &req, httplib::Response &res) const {
    if (req.method != "GET" && req.method != "HEAD") {
        res.set_header("Allow", "GET, HEAD");
        return Plain(res, 405, "Method not allowed");
    }
    if (files_.empty()) return Plain(res, 404, "Not found");
    if (req.path == "/play") {
        res.status = 301;
        res.set_header("Location", "/play/");
        return;
    }
    // Claims guarantees that any path other than "/play" starts with "/play/". A deeper path such
    // as "/play/a/b" keeps its '/' and fails SafeName.
    std::string name = req.path.substr(6);  // after "/play/"
    if (name.empty()) name = "index.html";
    if (!SafeName(name)) return Plain(res, 404, "Not found");
    const auto found = files_.find(name);
    if (found == files_.end()) return Plain(res, 404, "Not found");
    const File &file = found->second;

    res.set_header("ETag", file.etag);
    res.set_header("Cache-Control", file.immutable ? "public, max-age=31536000, immutable" : "no-cache");
    res.set_header("X-Content-Type-Options", "nosniff");
    // Vary is set before the 304 check, so conditional replies carry it too.
    if (!file.gzip.empty()) res.set_header("Vary", "Accept-Encoding");
    // This is an exact comparison: a list of tags or a weak tag does not match and gets the full
    // body.
    if (req.get_header_value("If-None-Match") == file.etag) {
        res.status = 304;
        return;
    }
    const bool gzip = !file.gzip.empty() && AcceptsGzip(req);
    if (gzip) res.set_header("Content-Encoding", "gzip");
    // Sent as it is kept: a reply of known length from a provider is never
    // compressed again by the library (which would wrap the gzip copy, or a
    // .wasm or .data, in a second encoding on every request).
    const std::string &bytes = gzip ? file.gzip : file.body;
    // An empty file is sent as empty content, without a provider.
    if (bytes.empty()) return res.set_content(std::string(), file.type);
    // The lambda holds a reference into `files_`, so it stays valid only while this WebRoot is
    // neither reloaded nor destroyed.
    res.set_content_provider(bytes.size(), file.type,
                             [&bytes](size_t offset, size_t length, httplib::DataSink &sink) {
                                 // The last chunk is clamped to the bytes that remain.
                                 return sink.write(bytes.data() + offset, std::min(length, bytes.size() - offset));
                             });
}

void AllowOrigin(const std::vector<std::string> &origins, const httplib::Request &req, httplib::Response &res) {
    // With no origins configured, neither CORS nor Vary headers are added.
    if (origins.empty()) return;
    const std::string origin = req.get_header_value("Origin");
    if (origin.empty()) return;
    // Vary: Origin is set for every request that has an Origin, listed or not, so caches keep
    // replies apart per origin.
    res.set_header("Vary", "Origin");
    if (std::find(origins.begin(), origins.end(), origin) != origins.end())
        res.set_header("Access-Control-Allow-Origin", origin);
}

}  // namespace scores

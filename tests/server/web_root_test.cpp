// The browser build served at /play/: a real cpp-httplib server on loopback
// whose handler is the web root, asked by a real client. Types, the gzip
// copies, cache headers and validators, and a table of names that try to
// reach outside the folder.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "server/config.h"
#include "server/web_root.h"

namespace fs = std::filesystem;

namespace {

// Writes in binary mode so the bytes land exactly as given, embedded NUL bytes included.
void Write(const fs::path &file, const std::string &bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

// Each test gets a fresh folder tree and a live loopback server whose GET and POST handlers both
// go through WebRoot, so every answer, even a 405, comes from the web root and not from a route
// cpp-httplib lacks.
class WebRootServe : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id so parallel test processes never share a tree,
        // and any tree left by an earlier crashed run is removed first.
        top_ = fs::temp_directory_path() / ("plim_webroot_" + std::to_string(getpid()));
        fs::remove_all(top_);
        root_ = top_ / "web";
        fs::create_directories(root_ / "sub");
        // secret.txt sits beside the root, not inside it, so a path that climbs out would reach it
        // and its body "outside" would show in the answer.
        Write(top_ / "secret.txt", "outside");
        Write(root_ / "sub" / "inner.js", "inner");
        Write(root_ / ".hidden", "hidden");
        Write(root_ / "index.html", "<!doctype html><title>page</title>");
        // The length is given because the literal starts with a NUL byte, at which the
        // one-argument constructor would stop; the wasm test checks that all 8 bytes come back.
        Write(root_ / "plimwick.0123456789ab.wasm", std::string("\0asm\1\0\0\0", 8));
        Write(root_ / "plimwick.0123456789ab.js", "var Module;");
        Write(root_ / "plimwick.0123456789ab.data", "DATA");
        Write(root_ / "Learning1.0123456789ab.ogg", "OggS");
        // Only the js file gets a gzip copy; the data file and the page have none, which the gzip
        // test relies on.
        Write(root_ / "plimwick.0123456789ab.js.gz", "GZ-OF-JS");
        std::string error;
        ASSERT_TRUE(web_.Load(root_.string(), error)) << error;
        server_.Get(R"(/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            // Paths the web root does not claim get a bare 404, so no other handler can answer the
            // traversal cases.
            if (scores::WebRoot::Claims(req.path)) return web_.Serve(req, res);
            res.status = 404;
        });
        server_.Post(R"(/.*)", [this](const httplib::Request &req, httplib::Response &res) {
            if (scores::WebRoot::Claims(req.path)) return web_.Serve(req, res);
            res.status = 404;
        });
        // Binding to any free port on loopback lets runs go side by side; the port is only known
        // after this call, so Get reads port_.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits up to 500 × 10 ms = 5 s for the listening thread to start before any test sends
        // requests.
        for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(server_.is_running());
    }
    void TearDown() override {
        // stop() must come before join(), since listen_after_bind only returns once the server is
        // stopped.
        server_.stop();
        if (thread_.joinable()) thread_.join();
        fs::remove_all(top_);
    }
    httplib::Result Get(const std::string &path, const httplib::Headers &headers = {}) {
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        // With decompression off the client hands back the body and Content-Encoding exactly as
        // sent, so the gzip test can compare against the stored ".gz" bytes.
        client.set_decompress(false);
        return client.Get(path, headers);
    }

    fs::path top_, root_;
    scores::WebRoot web_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// The page and its "/" alias must be revalidated every time, while the names with a hash are
// cached for 31,536,000 s, which is 365 days, and marked immutable.
TEST_F(WebRootServe, EachFileWithItsTypeAndCacheRule) {
    struct Case {
        const char *path, *type, *cache, *body;
    } cases[] = {
        {"/play/", "text/html; charset=utf-8", "no-cache", "<!doctype html><title>page</title>"},
        {"/play/index.html", "text/html; charset=utf-8", "no-cache", "<!doctype html><title>page</title>"},
        {"/play/plimwick.0123456789ab.js", "text/javascript; charset=utf-8", "public, max-age=31536000, immutable",
         "var Module;"},
        {"/play/plimwick.0123456789ab.data", "application/octet-stream", "public, max-age=31536000, immutable",
         "DATA"},
        {"/play/Learning1.0123456789ab.ogg", "audio/ogg", "public, max-age=31536000, immutable", "OggS"},
    };
    for (const Case &c : cases) {
        auto res = Get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, 200) << c.path;
        EXPECT_EQ(res->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_EQ(res->get_header_value("Cache-Control"), c.cache) << c.path;
        EXPECT_EQ(res->body, c.body) << c.path;
        EXPECT_FALSE(res->get_header_value("ETag").empty()) << c.path;
    }
    auto wasm = Get("/play/plimwick.0123456789ab.wasm");
    ASSERT_TRUE(wasm);
    EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
    EXPECT_EQ(wasm->body.size(), 8u);
}

// A q of 0 means the client refuses gzip, so even with gzip named it gets the plain file.
TEST_F(WebRootServe, GzipCopyOnlyToClientsThatTakeIt) {
    auto gz = Get("/play/plimwick.0123456789ab.js", {{"Accept-Encoding", "gzip, deflate, br"}});
    ASSERT_TRUE(gz);
    EXPECT_EQ(gz->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(gz->get_header_value("Vary"), "Accept-Encoding");
    EXPECT_EQ(gz->body, "GZ-OF-JS");
    // Exactly as kept: the library adds no encoding of its own on top.
    EXPECT_EQ(gz->get_header_value_count("Content-Encoding"), 1u);
    auto page = Get("/play/", {{"Accept-Encoding", "gzip, deflate, br"}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value_count("Content-Encoding"), 0u);
    EXPECT_EQ(page->body, "<!doctype html><title>page</title>");
    auto plain = Get("/play/plimwick.0123456789ab.js", {{"Accept-Encoding", "identity"}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
    EXPECT_EQ(plain->body, "var Module;");
    auto refused = Get("/play/plimwick.0123456789ab.js", {{"Accept-Encoding", "gzip;q=0"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->body, "var Module;");
    // No copy: the file as it is, whatever the client takes.
    auto data = Get("/play/plimwick.0123456789ab.data", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(data);
    EXPECT_EQ(data->get_header_value("Content-Encoding"), "");
    EXPECT_EQ(data->body, "DATA");
}

TEST_F(WebRootServe, UnchangedPageAnswersNotModified) {
    auto first = Get("/play/");
    ASSERT_TRUE(first);
    const std::string tag = first->get_header_value("ETag");
    auto again = Get("/play/", {{"If-None-Match", tag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());
    // Any tag other than the current one must give the full page again with 200.
    auto other = Get("/play/", {{"If-None-Match", "\"0000000000000000\""}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);
}

// Every path must give 404, and the bodies are also searched for the three files' contents, so a
// leak shows even if the status were right by chance; subfolders, dot files, the stored ".gz" copy
// and encoded slashes or dots are all refused.
TEST_F(WebRootServe, NothingOutsideTheFolderOrHidden) {
    const char *paths[] = {
        "/play/../secret.txt", "/play/..%2fsecret.txt", "/play/%2e%2e/secret.txt", "/play/.hidden",
        "/play/sub/inner.js",  "/play/sub%2finner.js",  "/play/index.html%00.js", "/play//etc/passwd",
        "/play/..",            "/play/.",               "/play/plimwick.0123456789ab.js.gz",
        "/play/nothing.js",    "/play/%2fetc%2fpasswd",
    };
    for (const char *path : paths) {
        auto res = Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        EXPECT_EQ(res->body.find("outside"), std::string::npos) << path;
        EXPECT_EQ(res->body.find("inner"), std::string::npos) << path;
        EXPECT_EQ(res->body.find("hidden"), std::string::npos) << path;
    }
}

TEST_F(WebRootServe, BarePlayRedirectsAndOnlyReadsAreServed) {
    auto bare = Get("/play");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 301);
    EXPECT_EQ(bare->get_header_value("Location"), "/play/");
    httplib::Client client("127.0.0.1", port_);
    // A POST reaches Serve through the POST handler, so the 405 is the web root's own refusal of
    // anything but reads.
    auto post = client.Post("/play/index.html", "x", "text/plain");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
}

// A folder without index.html is refused and the message names the file; a path that does not
// exist is refused too; the empty string is accepted as no web root at all.
TEST(WebRootLoad, FolderWithoutPageOrMissingIsRefused) {
    const fs::path dir = fs::temp_directory_path() / ("plim_webroot_empty_" + std::to_string(getpid()));
    fs::create_directories(dir);
    scores::WebRoot web;
    std::string error;
    EXPECT_FALSE(web.Load(dir.string(), error));
    EXPECT_NE(error.find("index.html"), std::string::npos);
    EXPECT_FALSE(web.Load((dir / "absent").string(), error));
    EXPECT_TRUE(web.Load("", error));  // no web root: nothing served
    EXPECT_TRUE(web.Empty());
    fs::remove_all(dir);
}

// Origins may be split by spaces or commas; only http and https with a bare host and an optional
// port up to 65535 pass, and one bad entry refuses the whole value, as the last case shows.
TEST(WebRootConfig, CorsOriginsAreCheckedAndAllowedOneByOne) {
    struct Case {
        const char *value;
        bool ok;
        std::size_t count;
    } cases[] = {
        {"https://games.example.org", true, 1},
        {"https://a.example http://b.example:8080", true, 2},
        {"https://a.example,https://b.example", true, 2},
        {"ftp://a.example", false, 0},
        {"https://a.example/path", false, 0},
        {"https://", false, 0},
        {"https://a.example:99999", false, 0},
        {"*", false, 0},
        {"https://a b", false, 0},  // "b" has no scheme
    };
    for (const Case &c : cases) {
        scores::Config config;
        std::string error;
        const bool ok = scores::ParseConfig(std::string("cors_origins = ") + c.value + "\n", config, error);
        EXPECT_EQ(ok, c.ok) << c.value;
        if (ok) {
            EXPECT_EQ(config.corsOrigins.size(), c.count) << c.value;
        }
    }

    std::vector<std::string> origins{"https://games.example.org"};
    httplib::Request req;
    httplib::Response res;
    req.headers.emplace("Origin", "https://games.example.org");
    // A listed origin is echoed back; an unlisted one gets no Access-Control-Allow-Origin header
    // at all rather than a refusal.
    scores::AllowOrigin(origins, req, res);
    EXPECT_EQ(res.get_header_value("Access-Control-Allow-Origin"), "https://games.example.org");
    httplib::Request other;
    httplib::Response otherRes;
    other.headers.emplace("Origin", "https://evil.example");
    scores::AllowOrigin(origins, other, otherRes);
    EXPECT_EQ(otherRes.get_header_value("Access-Control-Allow-Origin"), "");
}

}  // namespace

// The browser build of the game, served at /play/ from the folder the
// web_root setting names: its page, program and data, read once at start-up
// and kept in memory. Names are plain file names of that one folder, so no
// request can reach anything outside it. Content-named files may be kept by
// browsers for good; the page itself is checked every time (ETag).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace scores {

class WebRoot {
public:
    // Reads every servable file of folder (nothing when folder is empty).
    // Before serving starts: replies read the kept bytes while they are sent.
    // False with a reason in error when the folder cannot be read or lacks
    // index.html.
    bool Load(const std::string &folder, std::string &error);
    bool Empty() const { return files_.empty(); }
    size_t Files() const { return files_.size(); }

    // Whether the path is under /play (the caller routes those here).
    static bool Claims(const std::string &path);
    void Serve(const httplib::Request &req, httplib::Response &res) const;

    // A plain file name of the folder: letters, digits, '.', '-' and '_',
    // not starting with '.'.
    static bool SafeName(const std::string &name);
    static std::string TypeOf(const std::string &name);

private:
    struct File {
        std::string body;
        std::string gzip;  // the precompressed copy (name + ".gz"), if any
        std::string type;
        std::string etag;
        bool immutable = false;  // named after its content
    };
    std::map<std::string, File> files_;
};

// Lets the listed origins (cors_origins) read the score replies from a page
// they serve: sets Access-Control-Allow-Origin when the request's Origin is
// one of them.
void AllowOrigin(const std::vector<std::string> &origins, const httplib::Request &req, httplib::Response &res);

}  // namespace scores

// Writes the seed corpus of one networking fuzz target into a folder:
//   net_fuzz_seeds url|http_reply FOLDER
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> UrlSeeds() {
    return {
        "http://host:8080/a/b?x=1#top",
        "host",
        "host/p?a#b?c",
        "host/p#b?c",
        "host/a:b",
        "host:",
        "ftp://user:pw@files.example:21/x",
        "u:p:q@host/p@q?m=a@b",
        "http://127.0.0.1:8000/Scores.php?Game=3&Score=%7B1%7D",
        "://",
        "@:/?#",
        std::string("\x01h\x00o\x00s\x00t\x00:\x00" "8\x00" "0\x00", 15),  // 16-bit units
    };
}

// A mode byte (bit 0: complete the head's send first; bits 1-2: how replies
// are split; bit 3: end with an error instead of a close), a seed byte for the
// split, then the reply bytes.
std::vector<std::string> ReplySeeds() {
    const std::vector<std::string> replies = {
        "HTTP/1.0 200 OK\r\nServer: test\r\nContent-Type: text/plain\r\n\r\nABC",
        "HTTP/1.0 200 OK\nServer: test\n\nABC",
        "http/1.1 404 not found\r\n\r\nmissing",
        "HTTP/1.1 200\r\n\r\nABC",
        "HTTP/1.0 200 OK\r\nServer: test\r\n",
        "\r\n\r\n",
        "HTTP/1.0 200 OK\r\n\r\nOnlineScores{1{Ann{5000{Bob{4000\xC3\xA9\xE9\xFF",
        std::string(17000, 'A'),
        "HTTP/1.0 200 OK\r\n" + std::string(16370, 'h') + "\r\n\r\nbody",
    };
    std::vector<std::string> seeds;
    const std::vector<char> modes = {0, 1, 2, 3, 5, 7, 9};
    for (const std::string &reply : replies) {
        // Long replies in two splits only: they are slow to run.
        for (char mode : reply.size() > 1000 ? std::vector<char>{0, 2} : modes)
            seeds.push_back(std::string(1, mode) + "\x2A" + reply);
    }
    return seeds;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s url|http_reply FOLDER\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1], folder = argv[2];
    std::vector<std::string> seeds;
    if (kind == "url") {
        seeds = UrlSeeds();
    } else if (kind == "http_reply") {
        seeds = ReplySeeds();
    } else {
        std::fprintf(stderr, "unknown target %s\n", kind.c_str());
        return 2;
    }
    ::mkdir(folder.c_str(), 0755);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        std::string path = folder + "/seed" + std::to_string(i);
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size()) return 1;
        std::fclose(f);
    }
    return 0;
}

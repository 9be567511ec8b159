// Writes the seed corpus of one game fuzz target into a folder:
//   game_fuzz_seeds online_reply|online_settings FOLDER
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds one reply block of 22 fields: the type field, then five places of name, score and two
// filler fields, then a closing field. Place k scores 9000 - 100k, so place 2 gets 8800.
std::string Block(int t) {
    std::string b = "type" + std::to_string(t) + "{";
    for (int k = 0; k < 5; ++k) b += "Name" + std::to_string(k) + "{" + std::to_string(9000 - 100 * k) + "{a{b{";
    return b + "end{";
}

// A byte for the number of game types, then the reply text.
std::vector<std::string> ReplySeeds() {
    const std::vector<std::string> replies = {
        "OnlineScores{" + Block(1) + Block(2) + Block(3),
        "OnlineScores{b{Ann{500{x{y{Bob{400{x{Cy",
        "OnlineScores",
        "OnlineScoresX{b{Eve{9999",
        "onlinescores{",
        "OnlineScores{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{",
        "OnlineScores{b{\xC3\xA9t\xC3\xA9 \x01\x7F long long long name{-2147483649{x",
        "",
    };
    std::vector<std::string> seeds;
    for (const std::string &r : replies) {
        // Each reply goes in twice, led by 3 and by 255. The reply target reads 255 as a million
        // game types, far more than the tables hold.
        seeds.push_back(std::string(1, '\x03') + r);
        seeds.push_back(std::string(1, '\xFF') + r);
    }
    return seeds;
}

std::vector<std::string> SettingsSeeds() {
    // One well-formed text, then variants: comments with CRLF, a trailing slash, https, port
    // 65536, user, query and fragment parts, a repeated key, a leading BOM, and empty.
    return {
        "url=http://127.0.0.1:8513\nkeyword=Plimwick Paints Every Tile While Hoppers Dodge Foes\n",
        "# c\r\nkeyword=Ab c\r\n\r\nurl=http://scores.example/a/b/\r\n",
        "url=https://h\nkeyword=Abc\n",
        "url=http://h:65536\nkeyword=Abc\n",
        "url=http://me@h/x?y#z\nkeyword=Abc1\n",
        "url=http://h\nurl=http://h\n",
        "\xEF\xBB\xBFurl=http://h\nkeyword=x\n",
        "",
    };
}

}  // namespace

int main(int argc, char **argv) {
    // Exits with 2 for a wrong argument count or an unknown target, and with 1 when a seed file
    // cannot be opened.
    if (argc != 3) return 2;
    const std::string target = argv[1], folder = argv[2];
    std::vector<std::string> seeds;
    if (target == "online_reply") {
        seeds = ReplySeeds();
    } else if (target == "online_settings") {
        seeds = SettingsSeeds();
    } else {
        return 2;
    }
    ::mkdir(folder.c_str(), 0755);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        // Seeds are named by position: seed0, seed1, and so on.
        const std::string path = folder + "/seed" + std::to_string(i);
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (!f) return 1;
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
        std::fclose(f);
    }
    return 0;
}

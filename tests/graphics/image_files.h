// Test images made at test time by ImageMagick in a private folder, and a
// game object that decodes them the way the real one does.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/graphics/surface.h"

namespace gfxtest {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "plim-gfx-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &Path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs ImageMagick's convert with the given arguments; the last one names the
// output file. Fails the test if convert does not succeed.
inline void Convert(const std::string &args) {
    const std::string command = "convert " + args + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

inline std::vector<unsigned char> ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string &path, const std::vector<unsigned char> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The colour type byte of a PNG's header chunk, so a test knows what the
// encoder really wrote.
inline int PngColorType(const std::string &path) {
    std::vector<unsigned char> bytes = ReadBytes(path);
    return bytes.size() > 25 ? bytes[25] : -1;
}

// A plain game object: paths are file names, images decode through the
// engine's loader.
class FileGame : public BBGame {
public:
    unsigned char *LoadImageData(String path, int *width, int *height, int *depth) override {
        return gxtkLoadImageData(*this, path, width, height, depth);
    }
};

}  // namespace gfxtest

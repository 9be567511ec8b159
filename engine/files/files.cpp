#include "engine/files/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

String bbExecutableFolder() {
    char buffer[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) return String();
    std::string path(buffer, static_cast<std::size_t>(n));
    for (char &c : path)
        if (c == '\\') c = '/';
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return String();
    path.resize(slash);
    return String(path.c_str());
}

String bbMapLogicalPath(const String &appPath, String &internalPath, const String &path) {
    static const String scheme("vantor:");
    static const String data("vantor://data/");
    static const String internal("vantor://internal/");
    static const String external("vantor://external/");
    if (!path.StartsWith(scheme)) return path;
    if (path.StartsWith(data)) return appPath + "/data/" + path.Slice(data.Length());
    if (path.StartsWith(internal)) {
        if (internalPath.Empty()) internalPath = appPath + "/internal";
        return internalPath + "/" + path.Slice(internal.Length());
    }
    if (path.StartsWith(external)) return appPath + "/external/" + path.Slice(external.Length());
    return String();
}

String bb_data_FixDataPath(const String &path) {
    int colon = path.Find(":/");
    // No '/' before the colon: the path already names a scheme or a drive.
    if (colon >= 0 && path.Find("/") > colon) return path;
    if (path.StartsWith("./") || path.StartsWith("/")) return path;
    return String("vantor://data/") + path;
}

std::FILE *bbOpenMappedFile(const String &filePath, const String &mode) {
    if (filePath.Empty()) return nullptr;
    std::string name = filePath.ToUtf8();
    // A path with an embedded NUL would name a different file: refuse it.
    if (name.find('\0') != std::string::npos) return nullptr;
    return std::fopen(name.c_str(), mode.ToUtf8().c_str());
}

unsigned char *bbReadWholeStream(std::FILE *stream, int *length) {
    std::string bytes = ReadWholeStream(stream);
    auto *out = static_cast<unsigned char *>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!out) return nullptr;
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    if (length) *length = static_cast<int>(bytes.size());
    return out;
}

int bbSaveTextFile(const String &filePath, const String &text) {
    std::string target = filePath.ToUtf8();
    if (target.empty() || target.find('\0') != std::string::npos) return -1;
    std::string temp = target + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return -1;
    const std::string bytes = text.ToUtf8();
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0) return 0;
    ::unlink(temp.c_str());
    return -2;
}

void bbFillDate(Array<int> date) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int values[7] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                           local.tm_min,         local.tm_sec,     0};
    for (int i = 0; i < date.Length() && i < 7; ++i) date[i] = values[i];
}

int readInt(std::FILE *stream) {
    unsigned char b[4];
    if (!stream || std::fread(b, 1, 4, stream) != 4) return -1;
    return static_cast<int>(static_cast<unsigned>(b[0]) | (static_cast<unsigned>(b[1]) << 8) |
                            (static_cast<unsigned>(b[2]) << 16) | (static_cast<unsigned>(b[3]) << 24));
}

#include "engine/files/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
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

namespace {

const char kStateName[] = ".vantorstate";

bool IsRegularFile(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Flushes a folder's entries (a rename or an unlink inside it) to disk.
void SyncFolderOf(const std::string &path) {
    auto slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool WriteAll(int fd, const std::string &bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Opens the temporary file and holds its lock. A program that waited for the
// lock may find that the one holding it has meanwhile renamed that file over
// the target: its descriptor then refers to the saved file itself, which it
// must not truncate, so it lets go and opens the temporary name afresh.
int LockTemporary(const std::string &temp) {
    for (;;) {
        // Non-blocking, so that a pipe of that name fails at once instead of
        // waiting for a reader; a regular file ignores the flag.
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0) return -1;
        int locked;
        do locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat held, named;
        if (locked != 0 || ::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            return -1;
        }
        if (::stat(temp.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            return fd;
        ::close(fd);
    }
}

int SaveBytes(const std::string &target, const std::string &bytes) {
    if (target.empty() || target.find('\0') != std::string::npos) return -1;
    const std::string temp = target + ".saving";
    int fd = LockTemporary(temp);
    if (fd < 0) return -1;
    bool ok = ::ftruncate(fd, 0) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0) {
        SyncFolderOf(target);
        ::close(fd);  // lets the next saver in
        return 0;
    }
    // The caller may tell why from errno: what failed, not the clean-up.
    const int error = errno;
    ::unlink(temp.c_str());
    ::close(fd);
    errno = error;
    return -2;
}

bool ReadFileBytes(const std::string &path, std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes = ReadWholeStream(f);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Creates every missing folder of path, private to the user as the XDG base
// directory rules ask.
bool MakeFolders(const std::string &path) {
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// $XDG_DATA_HOME/plimwick, else ~/.local/share/plimwick; "" if there is no
// home folder to be found.
std::string UserDataFolder() {
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/plimwick";
    std::string home;
    const char *env = std::getenv("HOME");
    if (env && env[0] == '/') {
        home = env;
    } else {
        std::vector<char> buffer(16384);
        passwd entry, *found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir && found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (home.empty()) return std::string();
    return home + "/.local/share/plimwick";
}

struct StateLocation {
    std::string file;
    std::string folderToCreate;  // for the first save of an installed copy
};

StateLocation LocateState(const String &appFolder) {
    const std::string here = std::string("./") + kStateName;
    const std::string app = appFolder.ToUtf8();
    if (app.empty() || !IsRegularFile(app + "/" + bbInstalledMarker)) return {here, ""};
    const std::string folder = UserDataFolder();
    if (folder.empty()) return {here, ""};
    const std::string target = folder + "/" + kStateName;
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) return {target, ""};
    if (::stat(here.c_str(), &st) != 0) return {target, folder};
    if (!S_ISREG(st.st_mode)) return {target, folder};
    // Move the old profile: the whole copy reaches the disk before the old
    // file goes. Any failure keeps the old one in use.
    std::string bytes;
    if (!ReadFileBytes(here, bytes) || !MakeFolders(folder) || SaveBytes(target, bytes) != 0) {
        // Another copy of the game starting at the same moment may have just
        // moved it.
        if (::stat(target.c_str(), &st) == 0) return {target, ""};
        return {here, ""};
    }
    if (::unlink(here.c_str()) == 0) SyncFolderOf(here);
    return {target, ""};
}

}  // namespace

const char *const bbInstalledMarker = "installed";

int bbSaveTextFile(const String &filePath, const String &text) { return SaveBytes(filePath.ToUtf8(), text.ToUtf8()); }

String bbStateFilePath(const String &appFolder) { return String(LocateState(appFolder).file.c_str()); }

String bbLoadState(const String &appFolder) {
    std::FILE *f = std::fopen(LocateState(appFolder).file.c_str(), "rb");
    if (!f) return String();
    String text = String::Load(f);
    std::fclose(f);
    return text;
}

int bbSaveState(const String &appFolder, const String &text) {
    StateLocation where = LocateState(appFolder);
    if (!where.folderToCreate.empty() && !MakeFolders(where.folderToCreate)) return -1;
    return SaveBytes(where.file, text.ToUtf8());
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

// Windows' calls for the recording's file and the environment, through the C runtime's
// descriptors. Every file is opened in binary mode (the runtime's default, text mode, turns
// each newline into two bytes), paths go through the wide-character calls so that names
// that are not ASCII work, and a relative path is taken from the folder the program was
// started in, since the game moves to its own folder.
#include "platform/os.h"
#include "platform/windows/start.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>

namespace {

// path, UTF-8, as a wide-character path from the start folder.
std::wstring widePath(const char *path) {
    int size = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    std::wstring wide(size_t(size > 0 ? size : 1), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), size);
    wide.resize(wcslen(wide.c_str()));
    const bool relative = !wide.empty() && wide[0] != L'\\' && wide[0] != L'/' &&
                          !(wide.size() > 1 && wide[1] == L':');
    return relative && !startFolder().empty() ? startFolder() + L"\\" + wide : wide;
}

// The runtime's calls take at most an unsigned int of bytes.
unsigned int piece(size_t most) {
    return most < size_t(INT_MAX) ? unsigned(most) : unsigned(INT_MAX);
}

} // namespace

int openToRead(const char *path) {
    return _wopen(widePath(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int createNewFile(const char *path) {
    // A new file: CREATE_NEW fails on any name already there, a link's too.
    return _wopen(widePath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

int standardInput() {
    _setmode(0, _O_BINARY);
    return 0;
}

int64_t readFile(int fd, char *to, size_t most) {
    return _read(fd, to, piece(most));
}

int64_t writeFile(int fd, const char *from, size_t most) {
    return _write(fd, from, piece(most));
}

int64_t regularFileSize(int fd) {
    struct _stat64 status;
    if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return -1;
    return status.st_size;
}

bool cutFile(int fd, int64_t size) {
    return _chsize_s(fd, size) == 0;
}

bool syncFileData(int fd) {
    return _commit(fd) == 0;
}

bool syncFolderOf(const char *) {
    // NTFS keeps a new file's name in its journal: no folder to sync.
    return true;
}

bool closeFile(int fd) {
    return _close(fd) == 0;
}

bool removeFile(const char *path) {
    return _wunlink(widePath(path).c_str()) == 0;
}

int pathTaken(const char *path) {
    if (GetFileAttributesW(widePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return 1;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 0;
    errno = error == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return -1;
}

void setEnvironment(const char *name, const char *value, bool replace) {
    if (!replace && std::getenv(name)) return;
    // The runtime's copy, which SDL reads, and the process's.
    std::string setting = std::string(name) + "=" + value;
    _putenv(setting.c_str());
}

// The system calls of POSIX systems: Linux, the console's and the browser's.
#include "platform/os.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int openToRead(const char *path) {
    // O_CLOEXEC closes the file when execMenuProgram replaces the process image, so the menu
    // program does not inherit it.
    return open(path, O_RDONLY | O_CLOEXEC);
}

int createNewFile(const char *path) {
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

int standardInput() {
    return STDIN_FILENO;
}

int64_t readFile(int fd, char *to, size_t most) {
    return read(fd, to, most);
}

int64_t writeFile(int fd, const char *from, size_t most) {
    return write(fd, from, most);
}

int64_t regularFileSize(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return status.st_size;
}

bool cutFile(int fd, int64_t size) {
    return ftruncate(fd, size) == 0;
}

bool syncFileData(int fd) {
    // fdatasync also writes a changed file size, without which appended bytes could not be read
    // back, but may leave out the file's times.
    return fdatasync(fd) == 0;
}

bool syncFolderOf(const char *path) {
    std::string folder = path;
    size_t slash = folder.rfind('/');
    // "a.rec" gives ".", "/a.rec" gives "/" and "/tmp/a.rec" gives "/tmp".
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // A file system that cannot sync a folder (EINVAL) has nothing more to do.
    bool synced = fsync(fd) == 0 || errno == EINVAL;
    // close may change errno, which startRecordingFrom reads for its message when this fails.
    int error = errno;
    close(fd);
    errno = error;
    return synced;
}

bool closeFile(int fd) {
    return close(fd) == 0;
}

bool removeFile(const char *path) {
    return unlink(path) == 0;
}

int pathTaken(const char *path) {
    struct stat status;
    if (lstat(path, &status) == 0) return 1;
    // Other errors, such as a folder that may not be searched (EACCES), leave open whether the
    // path is free; errno then says why.
    return errno == ENOENT ? 0 : -1;
}

void setEnvironment(const char *name, const char *value, bool replace) {
    setenv(name, value, replace ? 1 : 0);
}

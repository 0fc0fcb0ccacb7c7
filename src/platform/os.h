// What the operating system gives the platform layer's shared files: the recording's file
// calls and the environment, each system's own (posix/os.cpp, windows/os.cpp). Paths are
// UTF-8; a failure returns -1 (false) with errno set.
#pragma once

#include <cstddef>
#include <cstdint>

// An existing file, open for reading its bytes as they are.
int openToRead(const char *path);

// A new file, open for writing bytes as they are: never over an existing file (EEXIST) nor
// through a link to one.
int createNewFile(const char *path);

// The standard input, read as bytes as they are.
int standardInput();

// Bytes read into to (0 at the end) and bytes written from from; at most most, and as the
// system's own calls, they may do less or be interrupted (EINTR).
int64_t readFile(int fd, char *to, size_t most);
int64_t writeFile(int fd, const char *from, size_t most);

// The size of a regular file, or -1 for anything else (a pipe, a terminal).
int64_t regularFileSize(int fd);

// Cuts the file back to size bytes.
bool cutFile(int fd, int64_t size);

// The file's data written out to the disk.
bool syncFileData(int fd);

// The folder that holds path synced, so that a new file's name is on the disk too.
bool syncFolderOf(const char *path);

bool closeFile(int fd);
bool removeFile(const char *path);

// 1 when something is at path, a link that leads nowhere too; 0 when nothing is.
int pathTaken(const char *path);

// Sets the environment variable name to value, unless it is set and replace is false.
void setEnvironment(const char *name, const char *value, bool replace);

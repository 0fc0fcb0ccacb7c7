#include "platform/recording.h"

#include "platform/device.h"
#include "platform/os.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto flushEvery = std::chrono::seconds(1);

// ---- Writing ------------------------------------------------------------------------------

std::string recordPath;         // the file being recorded, for messages
int recordFd = -1;              // the recording being written, or -1
bool recordFailed = false;      // the recording stopped at a failure; the file replays up to it
int64_t framesEnded = 0;        // frames of the recording or replay ended so far
std::string frameLines;         // the current frame's lines, moved to unwritten when it ends
std::string unwritten;          // complete lines not yet handed to the file
int64_t fileSize = 0;           // bytes handed to the file, complete lines all
Clock::time_point lastWriteOut; // when the file was last written out

// Hands the complete lines to the file. False on a failure, with errno set and fileSize
// counting only the complete lines that went out.
bool writeLines() {
    size_t done = 0;
    while (done < unwritten.size()) {
        int64_t n = writeFile(recordFd, unwritten.data() + done, unwritten.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int error = n < 0 ? errno : EIO;
            size_t lineEnd = done == 0 ? std::string::npos : unwritten.rfind('\n', done - 1);
            fileSize += int64_t(lineEnd == std::string::npos ? 0 : lineEnd + 1);
            errno = error;
            return false;
        }
        done += size_t(n);
    }
    fileSize += int64_t(done);
    unwritten.clear();
    return true;
}

// One line on standard error naming the file and the cause (what failed, then why); the
// file is cut back to its last complete line (if that fails too, the reader leaves the part
// line out) and closed. The game goes on without recording.
void stopRecording(const std::string &cause) {
    std::fprintf(stderr, "skyscree: %s: recording stopped: %s\n", recordPath.c_str(),
                 cause.c_str());
    stopSyncing();
    cutFile(recordFd, fileSize);
    closeFile(recordFd);
    recordFd = -1;
    recordFailed = true;
    unwritten.clear();
    frameLines.clear();
}

void stopRecording(const char *what, int error) {
    stopRecording(std::string(what) + ": " + std::strerror(error));
}

// Out to the file system, and a sync to the disk asked for, so that a crash or a power cut
// loses at most the last second or so.
void writeOut() {
    lastWriteOut = Clock::now();
    if (int error = syncFailure()) return stopRecording("cannot write out to the disk", error);
    if (!writeLines()) return stopRecording("cannot write", errno);
    askForSync();
}

// What keeps the recording within the limits that the reader holds every file to, given
// the frame just ended and its lines: "" while it may go on. The closing line always has
// room left for it.
std::string limitPassed(int64_t frame, size_t inputs) {
    if (int64_t(inputs) > mostInputsInFrame) return tooManyInputsProblem(frame);
    if (frame > mostFrames) return tooManyFramesProblem();
    size_t size = size_t(fileSize) + unwritten.size() + frameLines.size();
    if (size + longestClosingLine > largestRecording) return tooLargeProblem();
    return "";
}

// Reads the open fd into text, as readRecordingFile says; fd is left open.
bool readRecording(int fd, std::string &text, std::string &problem) {
    // Room for the whole file at once (only what is read takes memory), so that it is never
    // copied while it grows: a file's size when it has one, else one byte past the most the
    // reader takes, which is as far as it is read.
    const size_t most = largestRecording + 1;
    int64_t size = regularFileSize(fd);
    size_t room = size >= 0 && size_t(size) < most ? size_t(size) + 1 : most;
    text.clear();
    text.reserve(room);
    char piece[1 << 16];
    while (text.size() < most) {
        int64_t n = readFile(fd, piece, std::min(sizeof piece, most - text.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = std::string("cannot read: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        text.append(piece, size_t(n));
    }
    return true;
}

} // namespace

bool readRecordingFile(const std::string &path, std::string &text, std::string &problem) {
    int fd = openToRead(path.c_str());
    if (fd < 0) {
        problem = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    bool read = readRecording(fd, text, problem);
    closeFile(fd);
    return read;
}

bool readRecordingInput(std::string &text, std::string &problem) {
    return readRecording(standardInput(), text, problem);
}

bool recordingPathFree(const char *path, std::string &problem) {
    int taken = pathTaken(path);
    if (taken == 0) return true;
    problem =
        taken > 0 ? "the file exists, and a recording never overwrites one" : std::strerror(errno);
    return false;
}

bool startRecording(const char *path, uint32_t seed, const char *gameVersion,
                    std::string &problem) {
    return startRecordingFrom(path, headerLine(seed, gameVersion), problem);
}

bool startRecordingFrom(const char *path, std::string_view played, std::string &problem) {
    // Never over an existing file, nor through a link to one.
    int fd = createNewFile(path);
    if (fd < 0) {
        problem = errno == EEXIST ? "the file exists, and a recording never overwrites one"
                                  : std::strerror(errno);
        return false;
    }
    recordFd = fd;
    recordPath = path;
    recordFailed = false;
    framesEnded = 0;
    fileSize = 0;
    frameLines.clear();
    unwritten = played;
    const char *failed = !writeLines()         ? "cannot write"
                         : !syncFileData(fd)   ? "cannot write out to the disk"
                         : !syncFolderOf(path) ? "cannot sync its folder"
                                               : nullptr;
    if (failed) {
        problem = std::string(failed) + ": " + std::strerror(errno);
        closeFile(fd);
        removeFile(path);
        recordFd = -1;
        unwritten.clear();
        return false;
    }
    lastWriteOut = Clock::now();
    startSyncing(fd);
    return true;
}

bool finishRecording(const FinalState &state) {
    if (recordFd < 0) return !recordFailed;
    unwritten += closingLine(framesEnded, state);
    // The last sync asked for is waited for, then this one runs here.
    if (int error = stopSyncing()) {
        stopRecording("cannot write out to the disk", error);
    } else if (!writeLines()) {
        stopRecording("cannot write", errno);
    } else if (!syncFileData(recordFd)) {
        stopRecording("cannot write out to the disk", errno);
    } else {
        if (!closeFile(recordFd)) {
            std::fprintf(stderr, "skyscree: %s: recording stopped at its end: cannot close: %s\n",
                         recordPath.c_str(), std::strerror(errno));
            recordFailed = true;
        }
        recordFd = -1;
    }
    return !recordFailed;
}

void endInputFrame(const std::vector<TakenInput> &taken) {
    if (recordFd >= 0) {
        for (const TakenInput &input : taken) addFrameItem(frameLines, framesEnded + 1, input);
        // Past a limit, the lines before this frame's are kept, and the game goes on.
        if (std::string limit = limitPassed(framesEnded + 1, taken.size()); !limit.empty()) {
            frameLines.clear();
            if (writeLines())
                stopRecording(limit);
            else
                stopRecording("cannot write", errno);
        } else {
            unwritten += frameLines;
            frameLines.clear();
            if (Clock::now() - lastWriteOut >= flushEvery) writeOut();
        }
    }
    framesEnded++;
}

void flushRecording() {
    if (recordFd >= 0 && !writeLines()) stopRecording("cannot write", errno);
}

int64_t inputFrames() {
    return framesEnded;
}

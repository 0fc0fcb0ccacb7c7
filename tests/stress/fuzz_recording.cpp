// The recording reader under libFuzzer: any bytes are either refused with a line number
// and a reason, or read into a recording whose input, taken frame by frame as a replay takes
// it, names real buttons, keeps within the limits and adds up to the items read, closed with
// a checksum exactly when its format has one.
#include "core/recordtext.h"
#include "platform/controls.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    Recording recording;
    int64_t badLine = 0;
    std::string problem;
    if (!parseRecording(text, recording, badLine, problem)) {
        if (badLine < 1 || problem.empty() || problem.find('\n') != std::string::npos) {
            std::fprintf(stderr, "refused without a line or a reason: %lld '%s'\n",
                         static_cast<long long>(badLine), problem.c_str());
            std::abort();
        }
        return 0;
    }
    if (recording.frames > mostFrames) std::abort();
    InputCursor cursor;
    int64_t taken = 0;
    std::vector<TakenInput> input;
    for (int64_t frame = 1; frame <= recording.frames; frame++) {
        input.clear();
        takeFrameInput(text, recording, cursor, frame, input);
        for (const TakenInput &item : input)
            if (item.button >= buttonCount) std::abort();
        if (int64_t(input.size()) > mostInputsInFrame) std::abort();
        taken += int64_t(input.size());
    }
    if (taken != recording.inputs) {
        std::fprintf(stderr, "%lld items read, %lld taken\n",
                     static_cast<long long>(recording.inputs), static_cast<long long>(taken));
        std::abort();
    }
    if (recording.closed && recording.end.highScores.size() != 5) std::abort();
    // Format 1 closes without a checksum, later formats with one.
    if (recording.closed && recording.end.checksum.has_value() != (recording.format >= 2))
        std::abort();
    return 0;
}

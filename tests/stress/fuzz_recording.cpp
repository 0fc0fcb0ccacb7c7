// The recording reader under libFuzzer: any bytes are either refused with a line number
// and a reason, or read into a recording whose inputs are in order and name real buttons,
// closed with a checksum exactly when its format has one.
#include "platform/controls.h"
#include "platform/recording.h"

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
    int64_t previous = 1;
    for (const RecordedInput &input : recording.inputs) {
        if (input.frame < previous || input.frame > recording.frames ||
            input.button >= buttonCount) {
            std::fprintf(stderr, "input out of order or range: frame %d button %d\n",
                         int(input.frame), int(input.button));
            std::abort();
        }
        previous = input.frame;
    }
    if (recording.closed && recording.end.highScores.size() != 5) std::abort();
    // Format 1 closes without a checksum, later formats with one.
    if (recording.closed && recording.end.checksum.has_value() != (recording.format >= 2))
        std::abort();
    return 0;
}

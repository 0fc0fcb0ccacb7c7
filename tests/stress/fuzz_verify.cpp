// The checker's whole run under libFuzzer: any bytes get a verdict whose line is one line and
// whose JSON names the verdict; "matches" only for a closed recording that the reader takes,
// "not a recording" exactly for one it refuses. Recordings that ask for more than 20,000
// frames are left out: their cost is the frames' own, which the benchmark measures.
#include "core/recordtext.h"
#include "verify/check.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    Recording recording;
    int64_t badLine = 0;
    std::string problem;
    const bool read = parseRecording(text, recording, badLine, problem);
    if (read && recording.frames > 20000) return 0;
    const Check check = checkRecording("fuzzed.rec", text, "1.1.0");
    const std::string plain = plainLine(check), json = jsonLine(check);
    const bool refused = check.verdict == Verdict::NotARecording;
    if (refused == read || (check.verdict == Verdict::Matches && !recording.closed) ||
        plain.find('\n') != std::string::npos || json.find('\n') != std::string::npos ||
        !plain.starts_with("fuzzed.rec: ") || !json.starts_with("{\"file\": \"fuzzed.rec\"") ||
        (refused && check.why != std::to_string(badLine) + ": " + problem) ||
        (!refused && check.end.frames > recording.frames)) {
        std::fprintf(stderr, "a verdict that does not fit the recording:\n%s\n%s\n", plain.c_str(),
                     json.c_str());
        std::abort();
    }
    return 0;
}

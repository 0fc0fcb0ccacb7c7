// A temporary folder of the test process's own, for the files a test makes: names built from
// the process id alone can meet another process's where processes are seen through more than
// one pid namespace sharing one /tmp.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// The folder's path with a closing '/', made on the first call under the system's temporary
// folder and removed with everything in it when the process exits.
inline const std::string &privateFolder() {
    // Never destroyed, so that the exit handler, registered before it is made, can read it.
    static const std::string &folder = *new std::string([] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "skyscree-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        // Open to look into, as /tmp is: a test's child that gives up root must reach its files.
        std::filesystem::permissions(pattern, std::filesystem::perms(0755));
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(privateFolder(), ignored);
        });
        return pattern + "/";
    }());
    return folder;
}

// Stands in for the console's menu program: records its arguments and working directory
// in record.txt beside itself.
#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char **argv) {
    std::string path = argv[0];
    std::string record = path.substr(0, path.rfind('/') + 1) + "record.txt";
    FILE *out = std::fopen(record.c_str(), "w");
    if (!out) return 3;
    char cwd[4096] = "";
    if (!getcwd(cwd, sizeof cwd)) return 4;
    std::fprintf(out, "argc=%d\n", argc);
    for (int i = 0; i < argc; i++) std::fprintf(out, "argv%d=%s\n", i, argv[i]);
    std::fprintf(out, "pwd=%s\n", cwd);
    std::fclose(out);
    return 0;
}

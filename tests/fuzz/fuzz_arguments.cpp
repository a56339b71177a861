// Fuzz target: the command line. The input is split at NUL bytes into
// arguments after the program name.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // "Unrecognized argument" lines would flood the fuzzer's output.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words(1, "kestrova");
    words.emplace_back();
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += char(data[i]);
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    startup_options options = parse_arguments(int(words.size()), argv.data());
    if (options.run_mode < 0 || options.run_mode > 2) __builtin_trap();
    return 0;
}

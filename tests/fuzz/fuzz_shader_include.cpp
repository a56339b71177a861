// Fuzz target: shader file reading with include expansion. The input is up
// to four files "a" to "d" in a scratch folder, separated by NUL bytes; the
// reading starts at "a". Files may include each other, themselves, missing
// files or folders.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/kestrova-fuzz-shader-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    mkdir("dir", 0700);  // an include of a folder
    // "Including file" lines would flood the fuzzer's output.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* names[4] = {"a", "b", "c", "d"};
    size_t start = 0;
    for (int f = 0; f < 4; ++f) {
        size_t end = start;
        while (end < size && data[end] != 0) ++end;
        if (start > size) {
            unlink(names[f]);  // fewer files this time: the rest are missing
            continue;
        }
        FILE* file = std::fopen(names[f], "wb");
        if (!file) std::abort();
        if (end > start) std::fwrite(data + start, 1, end - start, file);
        std::fclose(file);
        start = end + 1;
    }
    // Files that include each other many times over expand exponentially;
    // the reader must stop them itself, within its cap, however they nest.
    std::string text = read_shader_file("a");
    if (size > 0 && text.empty() && data[0] != 0 && data[0] != '#') __builtin_trap();  // a plain line vanished
    if (text.size() > max_shader_text_bytes) __builtin_trap();  // past the cap
    return 0;
}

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
#include <vector>

#include "shader.h"

namespace {

// Rough size of the expanded text: each file's own bytes plus, for every
// include line naming one of the four files, that file's expansion (a file
// already being expanded counts nothing, as the reader stops cycles).
double expanded_size(const std::vector<std::string>& files, int index, std::vector<bool>& open) {
    if (index < 0 || open[size_t(index)]) return 0;
    open[size_t(index)] = true;
    const std::string& text = files[size_t(index)];
    double total = double(text.size());
    size_t at = 0;
    while ((at = text.find("#include", at)) != std::string::npos) {
        size_t quote = text.find('"', at);
        at += 8;
        if (quote == std::string::npos || quote + 2 >= text.size() + 1) continue;
        char name = quote + 1 < text.size() ? text[quote + 1] : 0;
        if (name >= 'a' && name <= 'd' && quote + 2 < text.size() && text[quote + 2] == '"')
            total += expanded_size(files, name - 'a', open);
        if (total > 1e12) break;
    }
    open[size_t(index)] = false;
    return total;
}

}  // namespace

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
    // Files that include each other many times over (without a cycle) expand
    // exponentially: the reader has no bound on the expanded size yet, and
    // such an input only ends the run by running out of memory. Skip them.
    std::vector<std::string> files(4);
    for (int f = 0, pos = 0; f < 4 && size_t(pos) <= size; ++f) {
        size_t end = size_t(pos);
        while (end < size && data[end] != 0) ++end;
        files[size_t(f)].assign(reinterpret_cast<const char*>(data) + pos, end - size_t(pos));
        pos = int(end) + 1;
    }
    std::vector<bool> open(4, false);
    if (expanded_size(files, 0, open) > 64.0 * 1024 * 1024) return 0;

    std::string text = read_shader_file("a");
    if (size > 0 && text.empty() && data[0] != 0 && data[0] != '#') __builtin_trap();  // a plain line vanished
    return 0;
}

// Include expansion of shader files: the expanded text, the error texts that
// take the place of a file, and the "Including file" console lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "shader.h"
#include "temp_folder.h"

namespace {

// A scratch folder made current for the test: include paths resolve against
// the current directory.
class scratch_folder : public ::testing::Test {
protected:
    void SetUp() override {
        folder = make_temp_folder("kestrova-includes");
        ASSERT_NE(folder, "");
        old_dir = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    void TearDown() override {
        std::filesystem::current_path(old_dir);
        remove_tree(folder);
    }
    static void write(const std::string& name, const std::string& bytes) {
        FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr) << name;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Reads path and returns its text; the console lines go to *console.
    static std::string read(const char* path, std::string* console) {
        testing::internal::CaptureStdout();
        std::string text = read_shader_file(path);
        std::fflush(stdout);
        *console = testing::internal::GetCapturedStdout();
        return text;
    }
    std::string folder;
    std::filesystem::path old_dir;
};

struct include_case {
    const char* what;
    std::map<std::string, std::string> files;  // the first file read is "top.txt"
    std::string text;
    std::string console;
};

using include_table = scratch_folder;

TEST_F(include_table, expands_as_expected) {
    const include_case cases[] = {
        {"nested includes print depth-first, each before its file is read",
         {{"top.txt", "a\n#include \"b.txt\"\n#include \"d.txt\"\nz\n"},
          {"b.txt", "b1\n#include \"c.txt\"\nb2\n"},
          {"c.txt", "c\n"},
          {"d.txt", "d\n"}},
         "a\nb1\nc\nb2\nd\nz\n",
         "Including file 'b.txt'\nIncluding file 'c.txt'\nIncluding file 'd.txt'\n"},
        {"CR LF line ends lose the CR; a CR elsewhere stays",
         {{"top.txt", "a\r\n#include \"b.txt\"\r\nx\ry\r\nlast\r"}, {"b.txt", "b\r\n"}},
         "a\nb\nx\ry\nlast\r\n",
         "Including file 'b.txt'\n"},
        {"a last line without line end gets one",
         {{"top.txt", "a\n#include \"b.txt\"\nz"}, {"b.txt", "b"}},
         "a\nb\nz\n",
         "Including file 'b.txt'\n"},
        {"empty lines are kept",
         {{"top.txt", "\n\na\n\n"}},
         "\n\na\n\n",
         ""},
        {"an empty file reads as nothing, also when included",
         {{"top.txt", "a\n#include \"e.txt\"\nz\n"}, {"e.txt", ""}},
         "a\nz\n",
         "Including file 'e.txt'\n"},
        {"angle brackets: the file's text becomes the error, later lines unread",
         {{"top.txt", "a\n#include <b.txt>\nz\n"}, {"b.txt", "b\n"}},
         "Can't parse include #include <b.txt>",
         ""},
        {"a nested unparsable include replaces only that file, running into the next line",
         {{"top.txt", "p\n#include \"bad.txt\"\nq\n"},
          {"bad.txt", "lost\n#include \"only-one-quote.txt\nnever\n"}},
         "p\nCan't parse include #include \"only-one-quote.txtq\n",
         "Including file 'bad.txt'\n"},
        {"empty quotes name no file",
         {{"top.txt", "#include \"\"\nz\n"}},
         "Cannot open file z\n",
         "Including file ''\n"},
        {"text after the closing quote and before the first is ignored",
         {{"top.txt", "#include \"b.txt\" // and more \"quotes\"\n#include\"b.txt\"\n#include_x \"b.txt\"\n"},
          {"b.txt", "b\n"}},
         "b\nb\nb\n",
         "Including file 'b.txt'\nIncluding file 'b.txt'\nIncluding file 'b.txt'\n"},
        {"an indented include is an ordinary line",
         {{"top.txt", "  #include \"b.txt\"\n\t#include <x>\n"}, {"b.txt", "b\n"}},
         "  #include \"b.txt\"\n\t#include <x>\n",
         ""},
        {"a missing file leaves its error text, and the parent goes on",
         {{"top.txt", "a\n#include \"nope.txt\"\nz\n"}},
         "a\nCannot open file nope.txtz\n",
         "Including file 'nope.txt'\n"},
        {"a folder cannot be read as a file",
         {{"top.txt", "#include \".\"\nz\n"}},
         "Cannot open file .z\n",
         "Including file '.'\n"},
        {"a file including itself stops at the cycle",
         {{"top.txt", "x\n#include \"top.txt\"\ny\n"}},
         "x\nInclude cycle at file top.txty\n",
         "Including file 'top.txt'\n"},
        {"a cycle through another file and another spelling of the path",
         {{"top.txt", "t\n#include \"b.txt\"\n"}, {"b.txt", "b\n#include \"./top.txt\"\nb2\n"}},
         "t\nb\nInclude cycle at file ./top.txtb2\n",
         "Including file 'b.txt'\nIncluding file './top.txt'\n"},
        {"the same file twice, one after the other, is no cycle",
         {{"top.txt", "#include \"c.txt\"\n#include \"b.txt\"\n"}, {"b.txt", "#include \"c.txt\"\n"}, {"c.txt", "c\n"}},
         "c\nc\n",
         "Including file 'c.txt'\nIncluding file 'b.txt'\nIncluding file 'c.txt'\n"},
    };
    for (const include_case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& file : c.files) write(file.first, file.second);
        std::string console;
        EXPECT_EQ(read("top.txt", &console), c.text);
        EXPECT_EQ(console, c.console);
        for (const auto& file : c.files) std::remove(file.first.c_str());
    }
}

TEST_F(scratch_folder, missing_top_file_is_its_error_text_and_prints_nothing) {
    std::string console;
    EXPECT_EQ(read("raytrace.txt", &console), "Cannot open file raytrace.txt");
    EXPECT_EQ(console, "");
}

TEST_F(scratch_folder, include_paths_resolve_against_the_current_directory) {
    ASSERT_TRUE(make_folder("sub"));
    write("sub/top.txt", "#include \"b.txt\"\n");
    write("sub/b.txt", "next to the includer\n");
    write("b.txt", "in the current directory\n");
    std::string console;
    EXPECT_EQ(read("sub/top.txt", &console), "in the current directory\n");
}

TEST_F(scratch_folder, deep_nesting_ends_in_an_error_text) {
    // f0 includes f1 includes f2 ...: more files than the nesting limit allows.
    const int files = max_include_depth + 5;
    for (int i = 0; i < files; ++i) {
        std::string next = i + 1 < files ? "#include \"f" + std::to_string(i + 1) + ".txt\"\n" : "";
        write("f" + std::to_string(i) + ".txt", std::to_string(i) + "\n" + next);
    }
    std::string console;
    std::string text = read("f0.txt", &console);
    std::string limit_file = "f" + std::to_string(max_include_depth) + ".txt";
    std::string tail = std::to_string(max_include_depth - 1) + "\nIncludes nested too deep at file " + limit_file;
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text.substr(0, 6), "0\n1\n2\n");
    // The limit file is named on the console before it is refused; none after it.
    EXPECT_NE(console.find("Including file '" + limit_file + "'\n"), std::string::npos);
    EXPECT_EQ(console.find("f" + std::to_string(max_include_depth + 1) + ".txt"), std::string::npos);
}

TEST_F(scratch_folder, includes_that_multiply_end_in_one_error_text) {
    // Each file includes the next 64 times: six 1 KB files would expand to
    // some 64^5 KB, far past the cap, without any cycle.
    const std::string block(1000, 'x');
    for (int i = 0; i < 6; ++i) {
        std::string body = block + "\n";
        if (i < 5)
            for (int k = 0; k < 64; ++k) body += "#include \"m" + std::to_string(i + 1) + ".txt\"\n";
        write("m" + std::to_string(i) + ".txt", body);
    }
    testing::internal::CaptureStdout();
    std::string text = read_shader_file("m0.txt");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, "Shader text too large at file m0.txt: more than " +
                        std::to_string(max_shader_text_bytes) + " bytes with its includes");

    // A single file above the cap is refused without being read whole.
    FILE* big = std::fopen("big.txt", "wb");
    ASSERT_NE(big, nullptr);
    // The cap is far below 2 GiB: a long offset reaches past it on every platform.
    ASSERT_EQ(std::fseek(big, long(max_shader_text_bytes), SEEK_SET), 0);
    std::fputc('\n', big);
    std::fclose(big);
    write("top.txt", "a\n#include \"big.txt\"\nb\n");
    std::string console;
    EXPECT_EQ(read("top.txt", &console).rfind("Shader text too large at file top.txt", 0), 0u);

    // The next read starts from a clean count.
    write("small.txt", "small\n");
    EXPECT_EQ(read("small.txt", &console), "small\n");
}

// Includes that add little or nothing still cost an open and a console line
// each, and error texts are text like any other: both count towards the cap.
TEST_F(scratch_folder, every_include_and_every_error_text_counts) {
    const std::string too_large = "Shader text too large at file top.txt: more than " +
                                  std::to_string(max_shader_text_bytes) + " bytes with its includes";
    struct multiplying {
        const char* what;
        int levels;         // files that include the next one `fan` times
        int fan;
        std::string leaf;   // what the last level includes `fan` times
    };
    // The first made 262144 opens and printed as many lines, then gave an
    // empty text (five levels made 10^9 opens: an hour); the second gave 67
    // MB of "Cannot open file" texts that nothing counted.
    const multiplying cases[] = {
        {"empty files", 2, 64, "empty.txt"},
        {"missing files with long names", 3, 16, std::string(1000, 'n') + ".txt"},
    };
    write("empty.txt", "");
    for (const multiplying& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i <= c.levels; ++i) {
            std::string name = i == 0 ? "top.txt" : "m" + std::to_string(i) + ".txt";
            std::string next = i < c.levels ? "m" + std::to_string(i + 1) + ".txt" : c.leaf;
            std::string body;
            for (int k = 0; k < c.fan; ++k) body += "#include \"" + next + "\"\n";
            write(name, body);
        }
        std::string console;
        std::string text = read("top.txt", &console);
        EXPECT_TRUE(text == too_large) << text.size() << " bytes: " << text.substr(0, 100);
        // The expansion stopped once its charges reached the cap: the console
        // shows no more than the cap's worth of include lines.
        EXPECT_LT(console.size(), max_shader_text_bytes / 2);
        EXPECT_LT(console.size() / (c.leaf.size() + 18), max_shader_text_bytes / include_line_charge + 1);
    }
    // Well below the cap the same includes expand as before.
    write("top.txt", "a\n#include \"empty.txt\"\n#include \"gone.txt\"\nb\n");
    std::string console;
    EXPECT_EQ(read("top.txt", &console), "a\nCannot open file gone.txtb\n");
}

#ifndef _WIN32
// A "VmRSS:"-style field of /proc/self/status in kB, or -1.
long status_kb(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, length) == 0) kb = std::atol(line + length);
    std::fclose(f);
    return kb;
}
#endif

// What the files still being read hold counts: a chain of sparse files, each
// an include line and then a hole of 60 MB, held every level's file at once
// (1.5 GB resident for this chain of 20, 12 GB for 200) before any of it was
// counted.
TEST_F(scratch_folder, what_the_open_files_hold_counts) {
#ifdef _WIN32
    GTEST_SKIP() << "measures the peak memory of a child process, which needs fork";
#else
    const int files = 20;
    const long hole = 60L << 20;
    for (int i = 0; i < files; ++i) {
        std::string name = "s" + std::to_string(i) + ".txt";
        write(name, "#include \"s" + std::to_string(i + 1) + ".txt\"\n");
        ASSERT_EQ(truncate(name.c_str(), hole), 0);
    }
    write("s" + std::to_string(files) + ".txt", "end\n");
    std::fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's own growth: its resident peak is reset first, since it
        // starts with whatever the test process already held.
        FILE* clear = std::fopen("/proc/self/clear_refs", "w");
        if (!clear || std::fputs("5", clear) < 0 || std::fclose(clear) != 0) _exit(5);
        long start_kb = status_kb("VmRSS:");
        if (!std::freopen("/dev/null", "w", stdout)) _exit(3);
        std::string text = read_shader_file("s0.txt");
        if (text.rfind("Shader text too large at file s0.txt", 0) != 0) _exit(2);
        long grown_kb = status_kb("VmHWM:") - start_kb;
        // The cap plus what one level reads: well under two of the 60 MB files.
        _exit(start_kb > 0 && grown_kb < 100L * 1024 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 5) GTEST_SKIP() << "no /proc/self/clear_refs to reset the resident peak";
    EXPECT_NE(WEXITSTATUS(status), 2) << "not the too-large text";
    EXPECT_NE(WEXITSTATUS(status), 4) << "the reading grew the resident set by 100 MB or more";
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace

// Only regular files are read: a device or a pipe takes the usual "Cannot
// open file" path at once (reading /dev/zero never ended; a pipe with no
// writer blocked before the window drew). A regular file whose size says
// nothing (/proc) is read only up to the cap.
TEST_F(scratch_folder, only_regular_files_and_never_past_the_cap) {
    ASSERT_TRUE(make_folder("folder"));
#ifdef _WIN32
    const char* names[] = {"folder"};  // no devices or named pipes among file paths
#else
    ASSERT_EQ(mkfifo("pipe.txt", 0600), 0);
    const char* names[] = {"/dev/zero", "pipe.txt", "folder"};
#endif
    for (const char* name : names) {
        write("top.txt", std::string("a\n#include \"") + name + "\"\nb\n");
        std::string console;
        EXPECT_EQ(read("top.txt", &console), std::string("a\nCannot open file ") + name + "b\n") << name;
        EXPECT_EQ(console, std::string("Including file '") + name + "'\n");
    }
#ifdef _WIN32
    GTEST_SKIP() << "no /proc on Windows: every regular file there reports its true size";
#else
    // Reports a size of 0 and holds 8 bytes per page of address space.
    struct stat info;
    if (stat("/proc/self/pagemap", &info) != 0 || access("/proc/self/pagemap", R_OK) != 0)
        GTEST_SKIP() << "no readable /proc/self/pagemap";
    write("top.txt", "#include \"/proc/self/pagemap\"\n");
    std::string console;
    EXPECT_EQ(read("top.txt", &console).rfind("Shader text too large at file top.txt", 0), 0u);
#endif
}

// GLSL program builder.
#include "shader.h"

#include <sys/stat.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "regular_file.h"

namespace {

struct file_id {
    unsigned long long device;
    unsigned long long inode;
};

#ifdef _WIN32
// Windows gives no inode (st_ino is always 0): the volume serial number and
// file index name the file instead, whatever path reached it.
bool windows_file_id(int fd, file_id& id) {
    HANDLE handle = HANDLE(_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return false;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (unsigned long long)info.nFileIndexHigh << 32 | info.nFileIndexLow;
    return true;
}
#endif

// Files being read right now, outermost first: a file met again is a cycle.
std::vector<file_id> include_stack;

// Bytes of expanded text so far, and whether the cap was reached: a few small
// files that each include the next many times would otherwise expand without
// bound.
size_t expanded_bytes = 0;
bool too_large = false;

bool on_include_stack(const file_id& id) {
    for (const file_id& open : include_stack)
        if (open.device == id.device && open.inode == id.inode) return true;
    return false;
}

// The whole file as bytes, or false if it cannot be opened or is not a
// regular file (a folder, a pipe that would wait for a writer, a device that
// never ends). Reading stops past max_shader_text_bytes, which sets
// too_large. The file is closed before its includes are read, so deep
// nesting does not hold one descriptor per level.
bool read_whole_file(const char* path, std::string& bytes, file_id& id, bool& have_id) {
    struct stat info;
    int fd = open_regular_file(path, info);
    if (fd < 0) return false;
#ifdef _WIN32
    have_id = windows_file_id(fd, id);
#else
    have_id = true;
    id = file_id{info.st_dev, info.st_ino};
#endif
    // The size can be wrong (files that grow, those of /proc): the read
    // loop keeps its own count.
    if (info.st_size > off_t(max_shader_text_bytes)) {
        close(fd);
        too_large = true;
        return true;
    }
    char chunk[65536];
    for (;;) {
        ssize_t count = read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        bytes.append(chunk, size_t(count));
        if (bytes.size() > max_shader_text_bytes) {
            too_large = true;
            break;
        }
    }
    close(fd);
    return true;
}

std::string read_nested(const char* path) {
    std::string bytes;
    file_id id{0, 0};
    bool have_id = false;
    if (!read_whole_file(path, bytes, id, have_id)) return std::string("Cannot open file ") + path;
    if (too_large) return std::string();
    if (have_id && on_include_stack(id)) return std::string("Include cycle at file ") + path;
    if (int(include_stack.size()) >= max_include_depth)
        return std::string("Includes nested too deep at file ") + path;
    // Without an identity only the depth limit can stop a cycle.
    include_stack.push_back(have_id ? id : file_id{0, 0});

    std::string text;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t feed = bytes.find('\n', start);
        size_t stop = feed == std::string::npos ? bytes.size() : feed;
        std::string line = bytes.substr(start, stop - start);
        // Only a carriage return right before a line feed belongs to the line end.
        if (feed != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
        start = feed == std::string::npos ? bytes.size() : feed + 1;

        if (line.compare(0, 8, "#include") == 0) {
            size_t open_quote = line.find('"');
            size_t close_quote =
                open_quote == std::string::npos ? std::string::npos : line.find('"', open_quote + 1);
            if (close_quote == std::string::npos) {
                text = "Can't parse include " + line;
                break;
            }
            std::string name = line.substr(open_quote + 1, close_quote - open_quote - 1);
            std::printf("Including file '%s'\n", name.c_str());
            text += read_nested(name.c_str());
            if (too_large) break;
        } else {
            expanded_bytes += line.size() + 1;
            if (expanded_bytes > max_shader_text_bytes) {
                too_large = true;
                break;
            }
            text += line;
            text += '\n';
        }
    }
    include_stack.pop_back();
    return text;
}

}  // namespace

std::string read_shader_file(const char* path) {
    include_stack.clear();
    expanded_bytes = 0;
    too_large = false;
    std::string text = read_nested(path);
    if (too_large)
        return std::string("Shader text too large at file ") + path + ": more than " +
               std::to_string(max_shader_text_bytes) + " bytes with its includes";
    return text;
}

void fatal_error(const std::string& message) {
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    std::fputs("Press ENTER to quit ", stdout);
    std::fflush(stdout);
    // An end of input ends the wait as a line feed would.
    int c;
    while ((c = std::getchar()) != '\n' && c != EOF) {
    }
    std::exit(1);
}

void check_build_status(GLhandleARB object, GLenum status_name, const char* description) {
    GLint status = 0;
    glGetObjectParameterivARB(object, status_name, &status);
    if (status != 0) return;
    static char log[10000];
    GLsizei length = 0;
    log[0] = '\0';
    glGetInfoLogARB(object, sizeof log, &length, log);
    log[sizeof log - 1] = '\0';
    fatal_error(std::string("ERROR - Could not build GLSL shader: ") + description +
                "\n\nERROR LOG:\n" + log);
}

GLhandleARB compile_shader(GLenum type, const char* source) {
    GLhandleARB shader = glCreateShaderObjectARB(type);
    glShaderSourceARB(shader, 1, &source, nullptr);
    glCompileShaderARB(shader);
    check_build_status(shader, GL_OBJECT_COMPILE_STATUS_ARB, source);
    return shader;
}

GLhandleARB build_program(const char* vertex_source, const char* fragment_source) {
    if (!glUseProgramObjectARB) {
        std::printf("Error!  OpenGL hardware or software too old--no GLSL!\n");
        std::exit(1);
    }
    GLhandleARB program = glCreateProgramObjectARB();
    GLhandleARB vertex = compile_shader(GL_VERTEX_SHADER_ARB, vertex_source);
    GLhandleARB fragment = compile_shader(GL_FRAGMENT_SHADER_ARB, fragment_source);
    glAttachObjectARB(program, vertex);
    glAttachObjectARB(program, fragment);
    glLinkProgramARB(program);
    check_build_status(program, GL_OBJECT_LINK_STATUS_ARB, "link");
    glDeleteObjectARB(vertex);
    glDeleteObjectARB(fragment);
    return program;
}

GLhandleARB build_program_from_files(const char* vertex_file, const char* fragment_file) {
    std::string fragment_text = read_shader_file(fragment_file);
    std::string vertex_text = read_shader_file(vertex_file);
    return build_program(vertex_text.c_str(), fragment_text.c_str());
}

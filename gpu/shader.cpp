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

// One expansion in progress. Everything it costs counts against
// max_shader_text_bytes: the text gathered (error texts included), the bytes
// the open files hold that have not yet gone into it, and a fixed charge per
// include line, so that includes that expand to little or nothing (each still
// an open and a console line) cannot multiply without bound either.
struct expansion {
    std::string text;
    size_t held = 0;
    size_t include_charges = 0;
    bool too_large = false;
};
expansion current;

size_t counted() { return current.text.size() + current.held + current.include_charges; }

// Room left under the cap; 0 once it is reached.
size_t room() {
    size_t used = counted();
    return used < max_shader_text_bytes ? max_shader_text_bytes - used : 0;
}

// Appends to the text unless that would pass the cap, which sets too_large
// instead: the text never grows past the cap.
bool append(const char* bytes, size_t count) {
    if (current.too_large) return false;
    if (count > room()) {
        current.too_large = true;
        return false;
    }
    current.text.append(bytes, count);
    return true;
}
bool append(const std::string& bytes) { return append(bytes.data(), bytes.size()); }

bool on_include_stack(const file_id& id) {
    for (const file_id& open : include_stack)
        if (open.device == id.device && open.inode == id.inode) return true;
    return false;
}

// The whole file as bytes, or false if it cannot be opened or is not a
// regular file (a folder, a pipe that would wait for a writer, a device that
// never ends). A file that does not fit in the room left under the cap sets
// too_large and is not read past that room. The file is closed before its
// includes are read, so deep nesting does not hold one descriptor per level.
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
    const size_t limit = room();
    // The size can be wrong (files that grow, those of /proc): the read
    // loop keeps its own count.
    if (info.st_size < 0 || (unsigned long long)info.st_size > limit) {
        close(fd);
        current.too_large = true;
        return true;
    }
    bytes.reserve(size_t(info.st_size));
    char chunk[65536];
    for (;;) {
        ssize_t count = read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        if (size_t(count) > limit - bytes.size()) {
            current.too_large = true;
            break;
        }
        bytes.append(chunk, size_t(count));
    }
    close(fd);
    return true;
}

// Expands path onto the end of current.text.
void read_nested(const char* path) {
    std::string bytes;
    file_id id{0, 0};
    bool have_id = false;
    if (!read_whole_file(path, bytes, id, have_id)) {
        append(std::string("Cannot open file ") + path);
        return;
    }
    if (current.too_large) return;
    if (have_id && on_include_stack(id)) {
        append(std::string("Include cycle at file ") + path);
        return;
    }
    if (int(include_stack.size()) >= max_include_depth) {
        append(std::string("Includes nested too deep at file ") + path);
        return;
    }
    // Without an identity only the depth limit can stop a cycle.
    include_stack.push_back(have_id ? id : file_id{0, 0});
    // What this file holds counts until it has gone into the text.
    current.held += bytes.size();
    size_t unread = bytes.size();
    const size_t file_start = current.text.size();

    size_t start = 0;
    while (start < bytes.size() && !current.too_large) {
        size_t feed = bytes.find('\n', start);
        size_t stop = feed == std::string::npos ? bytes.size() : feed;
        size_t next = feed == std::string::npos ? bytes.size() : feed + 1;
        // Only a carriage return right before a line feed belongs to the line end.
        size_t end = stop;
        if (feed != std::string::npos && end > start && bytes[end - 1] == '\r') --end;
        const char* line = bytes.data() + start;
        size_t length = end - start;
        current.held -= next - start;
        unread -= next - start;
        start = next;

        if (length >= 8 && std::memcmp(line, "#include", 8) == 0) {
            const char* line_end = line + length;
            const char* open_quote = static_cast<const char*>(std::memchr(line, '"', length));
            const char* close_quote =
                open_quote ? static_cast<const char*>(std::memchr(open_quote + 1, '"', size_t(line_end - open_quote - 1)))
                           : nullptr;
            if (!close_quote) {
                // The file's text so far gives way to the error text.
                current.text.resize(file_start);
                append(std::string("Can't parse include ") + std::string(line, length));
                break;
            }
            current.include_charges += include_line_charge + length;
            if (counted() > max_shader_text_bytes) {
                current.too_large = true;
                break;
            }
            std::string name(open_quote + 1, close_quote);
            std::printf("Including file '%s'\n", name.c_str());
            read_nested(name.c_str());
        } else {
            if (append(line, length)) append("\n", 1);
        }
    }
    current.held -= unread;
    include_stack.pop_back();
}

}  // namespace

std::string read_shader_file(const char* path) {
    include_stack.clear();
    current = expansion();
    read_nested(path);
    std::string text;
    if (current.too_large)
        text = std::string("Shader text too large at file ") + path + ": more than " +
               std::to_string(max_shader_text_bytes) + " bytes with its includes";
    else
        text.swap(current.text);
    current = expansion();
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

// GLSL program builder: reads the two stage files with #include expansion,
// compiles and links them through the ARB shader-object entry points. Every
// failure is fatal: the message, the Enter prompt, exit status 1.
#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <string>

GLhandleARB build_program_from_files(const char* vertex_file, const char* fragment_file);
GLhandleARB build_program(const char* vertex_source, const char* fragment_source);
GLhandleARB compile_shader(GLenum type, const char* source);
void check_build_status(GLhandleARB object, GLenum status_name, const char* description);
[[noreturn]] void fatal_error(const std::string& message);

// The file's text with include lines expanded, or an error text in its place:
// "Cannot open file <path>", "Can't parse include <line>", "Include cycle at
// file <path>" or "Includes nested too deep at file <path>". Relative paths,
// those of include lines too, resolve against the current directory.
std::string read_shader_file(const char* path);

// Include nesting deeper than this ends with an error text, not a stack overflow.
constexpr int max_include_depth = 1000;

// An expansion that would cost more than this many bytes replaces the whole
// result with an error text, so includes that multiply can exhaust neither
// memory nor time. It counts the expanded text (error texts included), what
// the files still being read hold beyond what has gone into the text, and
// include_line_charge plus the line's own length for every include line.
constexpr size_t max_shader_text_bytes = size_t(64) << 20;

// Each include line opens a file and prints a console line even when it adds
// no text: at 16 KiB apiece the cap allows some 4000 includes, hundreds of
// times what a real shader uses, and that many opens take a fraction of a
// second here and seconds under Wine.
constexpr size_t include_line_charge = 16384;

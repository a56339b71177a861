// Helpers shared by the joystick tests; see test_support.h.
#include "test_support.h"

#include <unistd.h>

void stdout_capture::start()
{
    // Empties the buffer first, or earlier text would land in the capture.
    fflush(stdout);
    file = tmpfile();
    saved = dup(1);
    dup2(fileno(file), 1);
}

std::string stdout_capture::stop()
{
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    // Descriptor 1 shares its offset with file, so the captured writes left it at the end.
    rewind(file);
    char chunk[256];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    fclose(file);
    return text;
}

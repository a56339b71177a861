// Process-wide state of the application shell.
#include "app.h"

int run_mode = 0;

// Process-wide state of the application shell.
#pragma once

// 0 interactive, 1 frame-rate benchmark ("-bench"), 2 pixel benchmark ("-pixelbench").
extern int run_mode;

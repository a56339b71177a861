// The three standard streams made safe to use before anything else opens a
// file: none left closed, and the console line-buffered.
#pragma once

// Opens the null device on each of descriptors 0, 1 and 2 that is closed
// (otherwise the X connection could become standard output and console lines
// would go into its socket), then makes standard output line-buffered, so
// that a run ended by a signal keeps every line it printed even when its
// output goes to a file or a pipe. On Windows: unbuffered and binary.
void prepare_standard_streams();

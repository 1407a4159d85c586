// A program starts with its standard handles (input, output, error) open.
// A process started with descriptor 0, 1 or 2 closed would otherwise give
// that number to the first file it opens, and what it writes to standard
// output would land in that file (a printer file, a portfolio).
#pragma once

namespace platform {

// Gives each of descriptors 0, 1 and 2 that is closed /dev/null, opened
// the wrong way round as coreutils does: standard input for writing only
// and the two output streams for reading only, so that using them fails
// (EBADF) as on the closed descriptor, and nothing is read or written.
void ReserveStandardHandles();

}  // namespace platform

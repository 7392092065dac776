/*
 * Writes the line by its length, so no terminating NUL is needed.
 */
#include "Trace.h"

#include <cstdio>

void trace(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

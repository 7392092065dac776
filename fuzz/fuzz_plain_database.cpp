/*
 * Gives the raw bytes to the plain loader with no catch, so an escaping exception ends the run.
 */
#include "ExerciseQueries.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TiPad ipad;
    ipad.LoadDatabaseBytes({data, size});
    ExerciseQueries(ipad);
    return 0;
}

#include "ExerciseQueries.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    TiPad ipad;
    try {
        ipad.LoadCompressedDatabaseBytes({data, size});
    } catch (const TDecompressionError &) {
        return 0; // the one error a damaged compressed copy may raise
    }
    ExerciseQueries(ipad);
    return 0;
}

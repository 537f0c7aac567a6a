/*
 * Wraps the C file calls so that a null file is a plain failure. Rewind also clears the error and
 * end-of-file marks, which would otherwise outlast a failed read.
 */
#include "subbottom/RecordFileFormat.h"

namespace subbottom {

std::size_t ReadUpTo(std::FILE* file, void* buffer, std::size_t bytes)
{
    if (!file || bytes == 0)
        return 0;
    return std::fread(buffer, 1, bytes, file);
}

bool WriteAll(std::FILE* file, const void* buffer, std::size_t bytes)
{
    if (!file)
        return false;
    return bytes == 0 || std::fwrite(buffer, 1, bytes, file) == bytes;
}

bool Rewind(std::FILE* file)
{
    if (!file)
        return false;
    std::clearerr(file);
    return std::fseek(file, 0, SEEK_SET) == 0;
}

} // namespace subbottom

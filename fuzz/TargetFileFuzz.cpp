// Arbitrary bytes as a target file: the reader must refuse what does not
// hold together without reading past a buffer or allocating beyond the
// file's size, and a file it accepts must write back and read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "contactbook/Target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string in =
        (std::filesystem::temp_directory_path() / ("target-fuzz-" + std::to_string(::getpid()) + ".tgt")).string();
    static const std::string out = in + ".out.tgt";
    {
        std::ofstream f(in, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    contactbook::target t;
    t.SetFileName(in);
    if (t.ReadFile() != 0)
        return 0;
    t.SetFileName(out);
    if (t.WriteFile() != 0)
        std::abort();
    contactbook::target back;
    back.SetFileName(out);
    if (back.ReadFile() != 0 || back.storedLines != t.storedLines || back.Remarks() != t.Remarks())
        std::abort();
    for (int i = 0; i < t.storedLines; ++i)
        if (back.Line(i)->samples != t.Line(i)->samples)
            std::abort();
    return 0;
}

// Any bytes must parse without a crash or a read out of bounds, and the result must build again.
#include <cstddef>
#include <cstdint>
#include <span>

#include "shell/DataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto contents = shell::ParseDataFile(std::span(data, size));
    shell::DataFileSave save{contents.setup, contents.fastpaths.entries(), contents.macros,
                             contents.filters.entries(), contents.blocks};
    shell::UnfittedFields unfitted;
    const auto bytes = shell::BuildDataFile(save, &unfitted);
    if (bytes.size() < shell::kSetupRecordSize) __builtin_trap();
    // What was built reads back to the same lists.
    const auto again = shell::ParseDataFile(bytes);
    if (unfitted.empty() && (again.fastpaths.entries() != contents.fastpaths.entries() ||
                             again.filters.entries() != contents.filters.entries() ||
                             again.macros.size() != contents.macros.size()))
        __builtin_trap();
    return 0;
}

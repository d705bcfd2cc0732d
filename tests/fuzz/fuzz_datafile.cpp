// Any bytes must parse without a crash or a read out of bounds, and the result must build again.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/DataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto contents = core::ParseDataFile(std::span(data, size));
    core::DataFileSave save{contents.setup, contents.fastpaths.entries(), contents.macros,
                             contents.filters.entries(), contents.blocks};
    core::UnfittedFields unfitted;
    const auto bytes = core::BuildDataFile(save, &unfitted);
    if (bytes.size() < core::kSetupRecordSize) __builtin_trap();
    // What was built reads back to the same lists.
    const auto again = core::ParseDataFile(bytes);
    if (unfitted.empty() && (again.fastpaths.entries() != contents.fastpaths.entries() ||
                             again.filters.entries() != contents.filters.entries() ||
                             again.macros.size() != contents.macros.size()))
        __builtin_trap();
    return 0;
}

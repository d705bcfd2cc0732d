// Any profile file must parse without a crash; a value written into it reads back byte for
// byte, and the escape form of any bytes unescapes to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/Profile.h"

namespace {

const std::string& ScratchFile()
{
    static const std::string path = [] {
        const char* dir = getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/vdl-fuzz-profile-" + std::to_string(getpid()) + ".ini";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (platform::UnescapeProfileText(platform::EscapeProfileText(bytes)) != bytes) __builtin_trap();

    const std::string& path = ScratchFile();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    platform::Profile profile(path);
    (void)profile.queryString("VDL", "Path");
    (void)profile.queryInt("PM_National", "iDate", -1);

    // The value is the input's second half, the section name a short piece of the first.
    const std::string value = bytes.substr(size / 2);
    std::string section = bytes.substr(0, std::min<std::size_t>(size / 2, 8));
    if (section.empty() || section.find_first_of("[]\r\n=") != std::string::npos) section = "VDL";
    if (profile.writeString(section, "Fuzz", value)) {
        const auto back = platform::Profile(path).queryString(section, "Fuzz");
        if (!back || *back != value) __builtin_trap();
    }
    return 0;
}

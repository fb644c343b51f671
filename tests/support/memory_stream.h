// memory_stream.h -- a read-only C stream over a string, where the C library has no fmemopen
#pragma once

#include <cstdio>
#include <string_view>

namespace testing_support {

// The caller closes the stream. Windows' C runtime has no fmemopen, so there the bytes go to a
// temporary file read back from its start: the line reader sees the same stream either way.
inline std::FILE* openMemoryStream(std::string_view bytes) {
#ifdef _WIN32
    std::FILE* f = std::tmpfile();
    if (!f) return nullptr;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fclose(f);
        return nullptr;
    }
    std::rewind(f);
    return f;
#else
    // fmemopen reads but never writes here; its buffer parameter is merely not const.
    return fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
#endif
}

}  // namespace testing_support

// console.cpp -- line input and output on C streams
#include "platform/console.h"

namespace platform {

// Reads one line at a time and writes text that is flushed straight away, so output is never left
// waiting in the stream's buffer.
std::optional<std::string> readLine(std::FILE* in) {
    std::string line;
    for (;;) {
        int c = std::getc(in);
        if (c == EOF) return std::nullopt;
        if (c == '\n') return line;
        // A CRLF line ends up the same as an LF line.
        if (c != '\r') line.push_back(char(c));
    }
}

void writeFlushed(std::FILE* out, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

void writeLineFlushed(std::FILE* out, std::string_view text) {
    std::string line(text);
    line.push_back('\n');
    writeFlushed(out, line);
}

}  // namespace platform

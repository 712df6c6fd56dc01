#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zub::script {

// Reads lines ending at 0x0A from a socket through an 8 KiB buffer.
class LineReader {
public:
    enum class Status : uint8_t {
        // `line` holds the next line without its line feed (a last line may lack one).
        Line,
        // The line was longer than the limit; it was read to its end and dropped.
        TooLong,
        // End of stream before any byte of a line, or a read error.
        End,
    };

    explicit LineReader(int fd)
        : m_fd(fd)
    {
    }

    Status read_line(std::string& line, size_t limit);

private:
    bool fill();

    int m_fd;
    char m_buffer[8192];
    size_t m_start { 0 };
    size_t m_end { 0 };
    bool m_ended { false };
};

}

#include "line_reader.hpp"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace zub::script {

bool LineReader::fill()
{
    if (m_ended)
        return false;
    while (true) {
        ssize_t n = ::read(m_fd, m_buffer, sizeof m_buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_ended = true;
            return false;
        }
        m_start = 0;
        m_end = size_t(n);
        return true;
    }
}

LineReader::Status LineReader::read_line(std::string& line, size_t limit)
{
    line.clear();
    bool any = false;
    bool too_long = false;
    while (true) {
        if (m_start == m_end && !fill())
            break;
        any = true;
        const char* from = m_buffer + m_start;
        size_t available = m_end - m_start;
        const void* feed = std::memchr(from, '\n', available);
        size_t take = feed ? size_t(static_cast<const char*>(feed) - from) : available;
        if (!too_long) {
            if (line.size() + take > limit) {
                too_long = true;
                line.clear();
                line.shrink_to_fit();
            } else {
                line.append(from, take);
            }
        }
        m_start += feed ? take + 1 : take;
        if (feed)
            break;
    }
    if (!any)
        return Status::End;
    return too_long ? Status::TooLong : Status::Line;
}

}

#include <zub/file_storage/file_store.hpp>

#include <cerrno>
#include <cstring>

namespace zub::file_storage {

FsError FsError::from_errno(int error)
{
    if (error == ENOENT)
        return not_found();
    char buffer[256];
    const char* description = strerror_r(error, buffer, sizeof buffer);
    return io(std::string(description) + " (os error " + std::to_string(error) + ")");
}

std::string FsError::text() const
{
    switch (m_kind) {
    case Kind::NotFound:
        return "not found";
    case Kind::BadPath:
        return "bad path (relative, no `.`/`..` segments)";
    case Kind::Io:
        return m_message;
    case Kind::Unsupported:
        return "no file storage on this target";
    }
    return m_message;
}

std::ostream& operator<<(std::ostream& out, const FsError& error) { return out << error.text(); }

}

#include <zub/persistence/error.hpp>

namespace zub::persistence {

std::string_view kind_name(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Closed:
        return "Closed";
    case ErrorKind::Busy:
        return "Busy";
    case ErrorKind::Cancelled:
        return "Cancelled";
    case ErrorKind::Panicked:
        return "Panicked";
    case ErrorKind::CommittedRefreshFailed:
        return "CommittedRefreshFailed";
    case ErrorKind::Driver:
        return "Driver";
    case ErrorKind::Schema:
        return "Schema";
    case ErrorKind::BadKey:
        return "BadKey";
    case ErrorKind::Decode:
        return "Decode";
    case ErrorKind::Unsupported:
        return "Unsupported";
    case ErrorKind::Deny:
        return "Deny";
    }
    return "Driver";
}

std::string Error::display() const
{
    std::string out(kind_name(kind));
    out += ": ";
    out += message;
    return out;
}

}

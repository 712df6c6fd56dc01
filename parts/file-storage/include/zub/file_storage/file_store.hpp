#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zub/reactive/pending_reply.hpp>
#include <zub/reactive/reply_slot.hpp>
#include <zub/reactive/result.hpp>

// Plain files kept in the folder "zub-fs" of the application's data directory, addressed by
// relative names whose segments are separated by '/' or '\'.
namespace zub::file_storage {

class FsError {
public:
    enum class Kind : uint8_t { NotFound, BadPath, Io, Unsupported };

    FsError() = default;

    static FsError not_found() { return FsError(Kind::NotFound, {}); }
    static FsError bad_path() { return FsError(Kind::BadPath, {}); }
    static FsError io(std::string message) { return FsError(Kind::Io, std::move(message)); }
    static FsError unsupported() { return FsError(Kind::Unsupported, {}); }
    // The error of a failed system call: NotFound for ENOENT, else Io with the system's text
    // followed by " (os error N)".
    static FsError from_errno(int error);

    Kind kind() const { return m_kind; }
    // The text the pages show.
    std::string text() const;

    bool operator==(const FsError&) const = default;

private:
    FsError(Kind kind, std::string message)
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }

    Kind m_kind { Kind::Io };
    std::string m_message;
};

std::ostream& operator<<(std::ostream& out, const FsError& error);

using Bytes = std::string;

// The handle of an asynchronous operation: co_await it (or poll it) once for its result. When the
// blocking pool drops the job unrun, the result is Io "the storage job was dropped before it ran".
namespace detail {
    template <class T> struct DroppedStorageJob {
        static Result<T, FsError> value()
        {
            return Err { FsError::io("the storage job was dropped before it ran") };
        }
    };
}
template <class T>
class PendingFsResult : public PendingReply<Result<T, FsError>, detail::DroppedStorageJob<T>> {
public:
    using PendingReply<Result<T, FsError>, detail::DroppedStorageJob<T>>::PendingReply;
};

struct Nothing {
    bool operator==(const Nothing&) const = default;
};

class FileStore {
public:
    // Accepts a relative name without ':' whose segments are neither empty, "." nor "..".
    static Result<void, FsError> validate_name(std::string_view name);

    // Sorted entry names of a folder (the root when empty); folders end in "/". A folder that
    // does not exist lists as empty.
    static Result<std::vector<std::string>, FsError> list_blocking(std::string_view folder);
    static Result<Bytes, FsError> read_blocking(std::string_view name);
    // Replaces the file's content as a whole: the bytes go to a temporary file in the same
    // folder, which is then renamed over the name, so readers and a crash see the old or the new
    // content, never a part.
    static Result<void, FsError> write_blocking(std::string_view name, std::string_view bytes);

    // The same without the name check (the asynchronous forms check first).
    static Result<std::vector<std::string>, FsError> list_at(std::string_view folder);
    static Result<Bytes, FsError> read_at(std::string_view name);
    static Result<void, FsError> write_at(std::string_view name, std::string_view bytes);
    // Removes a file, or a folder when it is empty.
    static Result<void, FsError> delete_at(std::string_view name);

    // On the blocking pool; a refused name completes with BadPath before any job is queued.
    static PendingFsResult<std::vector<std::string>> list(std::string_view folder);
    static PendingFsResult<Bytes> read(std::string_view name);
    static PendingFsResult<Nothing> write(std::string_view name, Bytes bytes);
    static PendingFsResult<Nothing> remove(std::string_view name);
};

}

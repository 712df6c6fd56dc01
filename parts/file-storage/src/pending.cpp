#include <zub/file_storage/file_store.hpp>

#include <zub/reactive/blocking_pool.hpp>

namespace zub::file_storage {

namespace {

    // Refuses a bad name at once; otherwise queues `operation` on the blocking pool, whose result
    // completes the handle. The pool's join handle is not kept: the job runs whatever the caller
    // does with the handle.
    template <class T, class Operation>
    PendingFsResult<T> start(std::string_view name, bool check, Operation operation)
    {
        using Output = Result<T, FsError>;
        auto slot = ReplySlot<Output>::create();
        if (check) {
            if (auto checked = FileStore::validate_name(name); checked.is_err()) {
                std::move(slot.sender).complete(Output(Err { checked.error() }));
                return PendingFsResult<T>(std::move(slot.receiver));
            }
        }
        reactive::BlockingPool::process_pool().submit(OnceJob(
            [name = std::string(name), operation = std::move(operation),
                sender = std::move(slot.sender)]() mutable { std::move(sender).complete(operation(name)); }));
        return PendingFsResult<T>(std::move(slot.receiver));
    }

    Result<Nothing, FsError> as_nothing(Result<void, FsError> result)
    {
        if (result.is_err())
            return Err { result.error() };
        return Nothing {};
    }

}

PendingFsResult<std::vector<std::string>> FileStore::list(std::string_view folder)
{
    return start<std::vector<std::string>>(
        folder, !folder.empty(), [](const std::string& name) { return list_at(name); });
}

PendingFsResult<Bytes> FileStore::read(std::string_view name)
{
    return start<Bytes>(name, true, [](const std::string& name) { return read_at(name); });
}

PendingFsResult<Nothing> FileStore::write(std::string_view name, Bytes bytes)
{
    return start<Nothing>(name, true,
        [bytes = std::move(bytes)](const std::string& name) { return as_nothing(write_at(name, bytes)); });
}

PendingFsResult<Nothing> FileStore::remove(std::string_view name)
{
    return start<Nothing>(name, true, [](const std::string& name) { return as_nothing(delete_at(name)); });
}

}

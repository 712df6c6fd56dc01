#include <zub/process/ffi_guard.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::process {

std::string contained_panic_text(const std::exception_ptr& error)
{
    if (!error)
        return "<non-string panic>";
    try {
        std::rethrow_exception(error);
    } catch (const Panic& panic) {
        return panic.message();
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return "<non-string panic>";
    }
}

void report_contained_panic(const std::exception_ptr& error) noexcept
{
    try {
        log::error(
            "zub_process::ffi_guard", "panic contained at an FFI boundary: {}", contained_panic_text(error));
    } catch (...) {
        // Nothing may escape the boundary, not even a failure to log.
    }
    if (reactive::RecoveryFn hook = reactive::recovery_function()) {
        try {
            hook();
        } catch (...) {
        }
    }
}

}

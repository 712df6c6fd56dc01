#include <zub/process/ffi_guard.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>

namespace zub::process {

void report_contained_panic(const std::exception_ptr& error) noexcept
{
    try {
        log::error("zub_process::ffi_guard", "panic contained at an FFI boundary: {}",
            panic_message(error, "<non-string panic>"));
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

#pragma once

#include <exception>
#include <type_traits>
#include <utility>

// The guard every GTK signal handler, GLib source callback and posted job runs its body in, so
// that no panic unwinds into GTK or GLib.
namespace zub::process {

// Logs "panic contained at an FFI boundary: {msg}" at error level (target zub_process::ffi_guard;
// msg as zub::panic_message reads it, "<non-string panic>" when there is no text) and runs the runtime's
// recovery function when launch installed one.
void report_contained_panic(const std::exception_ptr& error) noexcept;

// Runs `body`; when it throws, reports the panic and returns `fallback`.
template <class T, class Body> T ffi_guard(T fallback, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        report_contained_panic(std::current_exception());
        return fallback;
    }
}

// The form for bodies without a result.
template <class Body> void ffi_guard(Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        report_contained_panic(std::current_exception());
    }
}

}

#include <zub/reactive/panic.hpp>

namespace zub {

void panic(std::string message) { throw Panic(std::move(message)); }

std::string panic_message(const std::exception_ptr& error)
{
    if (!error)
        return "unknown panic";
    try {
        std::rethrow_exception(error);
    } catch (const Panic& panic) {
        return panic.message();
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return "unknown panic";
    }
}

}

#include <zub/reactive/panic.hpp>

namespace zub {

void panic(std::string message) { throw Panic(std::move(message)); }

std::string panic_message(const std::exception_ptr& error, std::string_view fallback)
{
    if (!error)
        return std::string(fallback);
    try {
        std::rethrow_exception(error);
    } catch (const Panic& panic) {
        return panic.message();
    } catch (const std::exception& other) {
        return other.what();
    } catch (const std::string& text) {
        return text;
    } catch (const char* text) {
        if (text)
            return text;
    } catch (...) {
    }
    return std::string(fallback);
}

}

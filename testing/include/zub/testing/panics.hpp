#pragma once

#include <string>
#include <utility>

#include <zub/reactive/panic.hpp>

namespace zub::testing {

// The message of the zub::Panic that `body` raises, or "" when it raises none (anything else it
// throws goes on).
template <class Body> std::string panic_text(Body&& body)
{
    try {
        std::forward<Body>(body)();
    } catch (const zub::Panic& panic) {
        return panic.message();
    }
    return "";
}

}

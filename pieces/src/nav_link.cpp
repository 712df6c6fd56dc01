#include <zub/pieces/image.hpp>
#include <zub/pieces/list_item.hpp>
#include <zub/pieces/nav_link.hpp>
#include <zub/spec/symbols.hpp>

namespace zub::pieces::nav_link_detail {

namespace {
    // The built-in forward arrow.
    constexpr uint8_t FORWARD_SYMBOL = 16;
}

BoxedPiece mark(bool checked)
{
    std::string name(zub::spec::builtin_symbol_name(checked ? CHECK_MARK_SYMBOL : FORWARD_SYMBOL));
    return boxed(Decorated(symbol_image(std::move(name))).frame(20.0, 20.0));
}

}

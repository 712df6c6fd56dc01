#include <zub/pieces/image.hpp>
#include <zub/pieces/nav_link.hpp>

namespace zub::pieces::nav_link_detail {

BoxedPiece mark(bool checked)
{
    return boxed(Decorated(symbol_image(std::string(checked ? "object-select-symbolic" : "go-next-symbolic")))
                     .frame(20.0, 20.0));
}

}

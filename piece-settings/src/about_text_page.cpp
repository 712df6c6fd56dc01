#include <zub/piece_settings/about_text_page.hpp>

#include <zub/pieces/decorators.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/scroll.hpp>

namespace zub::piece_settings {

using namespace zub::pieces;

BoxedPiece about_text_page(std::string text, AboutTextKind kind)
{
    Label text_label = label(std::move(text));
    BoxedPiece shown = kind == AboutTextKind::Licenses ? boxed(std::move(text_label).monospace())
                                                       : boxed(std::move(text_label));
    BoxedPiece padded = Decorated(std::move(shown)).padding(16.0).into_piece();
    return boxed(Scroll(std::move(padded)));
}

}

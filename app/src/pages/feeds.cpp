#include <vitrello/pages/feeds.hpp>

#include <algorithm>
#include <utility>

#include <vitrello/page_closures.hpp>
#include <zub/core/automation/element_ids.hpp>
#include <zub/pieces/containers.hpp>
#include <zub/pieces/leaves.hpp>
#include <zub/pieces/list.hpp>
#include <zub/pieces/text.hpp>
#include <zub/reactive/effect.hpp>
#include <zub/reactive/signal.hpp>

namespace vitrello::pages::feeds {

namespace {

    using zub::pieces::BoxedPiece;
    using PictureList = zub::pieces::List<uint64_t, uint64_t>;

    const zub::core::ElementDeclarationRegistration pictures_id { { "feeds_pictures", "zub-vitrello",
        "0.6.1" } };

    // A row follows the picture it is bound to: recycled cells get another picture's texts.
    BoxedPiece picture_row(PictureList::RowSignals signals)
    {
        zub::reactive::Signal<uint64_t> picture = signals.first;
        std::vector<BoxedPiece> lines;
        lines.push_back(zub::pieces::boxed(zub::pieces::Label([picture] {
            return title(size_t(picture.get())).resolve();
        }).font(zub::spec::Font::style(zub::spec::Font::Body))));
        lines.push_back(zub::pieces::boxed(
            zub::pieces::Label([picture] { return credit(size_t(picture.get())).resolve(); })
                .font(zub::spec::Font::style(zub::spec::Font::Caption))
                .dimmed()));
        return zub::pieces::boxed(zub::pieces::column_of(std::move(lines)).spacing(2.0));
    }

}

std::vector<uint64_t> picture_rows()
{
    std::vector<uint64_t> rows(PICTURE_COUNT);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = i;
    return rows;
}

BoxedPiece pictures_list()
{
    auto rows = zub::reactive::Signal<std::vector<uint64_t>>::create(picture_rows());
    // The chosen row by its row key, as the list reports a selection.
    auto chosen = zub::reactive::Signal<std::optional<uint64_t>>::create(std::nullopt);
    zub::reactive::Effect::create_plain([rows, chosen] {
        std::optional<uint64_t> key = chosen.get();
        if (!key)
            return;
        const std::vector<uint64_t> shown = rows.get();
        if (std::none_of(shown.begin(), shown.end(),
                [&](uint64_t picture) { return zub::pieces::row_key(picture) == *key; }))
            chosen.set(std::nullopt);
    });
    PictureList list(
        [rows] { return rows.get(); }, [](const uint64_t& picture) { return picture; }, picture_row);
    auto selection = zub::pieces::SelectionBinding<uint64_t> {
        [chosen] { return chosen.get(); },
        [chosen](std::optional<uint64_t> key) { chosen.set(key); },
        [](const uint64_t& picture) { return zub::pieces::row_key(picture); },
    };
    return zub::pieces::Decorated(zub::pieces::boxed(std::move(list).selection(std::move(selection))))
        .element_id(zub::pieces::ElementKey::declared(pictures_id.declaration()))
        .into_piece();
}

BoxedPiece pictures_content()
{
    return zub::pieces::make_piece([list = pictures_list()](zub::core::NodeId parent) mutable {
        return zub::pieces::build_piece(std::move(list), parent);
    });
}

}

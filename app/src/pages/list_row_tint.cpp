#include <vitrello/pages/list_row_tint.hpp>

namespace vitrello::pages::list {

RowTint row_tint(zub::reactive::Signal<int64_t> value)
{
    return std::make_shared<const std::function<zub::spec::Color()>>([value] {
        if (value.get() == 100)
            return zub::spec::Color::rgba(232.0 / 255.0, 106.0 / 255.0, 60.0 / 255.0);
        return zub::spec::Color::rgba(100.0 / 255.0, 116.0 / 255.0, 139.0 / 255.0);
    });
}

}

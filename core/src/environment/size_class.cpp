#include <zub/core/environment/size_class.hpp>

namespace zub::core {

SizeClasses size_classes_for_size(double width, double height)
{
    // Comparisons with NaN are false, so a NaN size falls through to compact.
    WindowSizeClass w = width >= 1600 ? WindowSizeClass::ExtraLarge
        : width >= 1200               ? WindowSizeClass::Large
        : width >= 840                ? WindowSizeClass::Expanded
        : width >= 600                ? WindowSizeClass::Medium
                                      : WindowSizeClass::Compact;
    WindowSizeClass h = height >= 900 ? WindowSizeClass::Expanded
        : height >= 480               ? WindowSizeClass::Medium
                                      : WindowSizeClass::Compact;
    return { w, h };
}

}

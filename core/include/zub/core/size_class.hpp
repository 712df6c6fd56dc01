#pragma once

#include <cstdint>
#include <optional>

namespace zub::core {

// A window's size class on one axis. Width: compact, medium, expanded, large, extra-large; height:
// compact, medium, expanded.
enum class WindowSizeClass : uint8_t {
    Compact = 0,
    Medium = 1,
    Expanded = 2,
    Large = 3,
    ExtraLarge = 4,
};

struct SizeClasses {
    WindowSizeClass width { WindowSizeClass::Compact };
    WindowSizeClass height { WindowSizeClass::Compact };
    friend bool operator==(const SizeClasses&, const SizeClasses&) = default;
};

// The classes of a content size in pixels. Width bounds 600, 840, 1200, 1600 and height bounds 480,
// 900 belong to the higher class; NaN is compact.
SizeClasses size_classes_for_size(double width, double height);

// One window's measured and effective size classes and whether automation forces the effective ones.
// Each operation answers whether the effective classes changed, in which case the caller flushes the
// pending layout at once so pieces adapt in the same frame.
class SizeClassState {
public:
    std::optional<SizeClasses> effective() const { return m_effective; }
    std::optional<SizeClasses> measured() const { return m_measured; }
    bool forced() const { return m_forced; }

    // A new measurement; it reaches the effective classes unless they are forced.
    bool record_measurement(SizeClasses classes);
    // Forces the effective classes regardless of measurements.
    bool force(SizeClasses classes);
    // Ends forcing; the effective classes return to the last measurement, if any.
    bool clear_forced();

private:
    std::optional<SizeClasses> m_effective;
    std::optional<SizeClasses> m_measured;
    bool m_forced { false };
};

}

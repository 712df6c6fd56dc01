#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <zub/localization/localized_string.hpp>
#include <zub/pieces/modifiers.hpp>

// The values the gallery's pages compute for their pieces: texts of the list, tree, feeds, query
// and web view pages, value labels, and the web view's navigation policy. Each is a plain function
// of what the page's closure read, so that the closure (and the binding around it) follows those
// reads.
namespace vitrello::pages {

using zub::localization::LocalizedString;

namespace list {

    LocalizedString row_title(int64_t n);
    // "#" and the number.
    std::string row_badge(int64_t n);
    // With notes on: the long note for a multiple of 5, the short one for a multiple of 3; else
    // (and with notes off) the empty text.
    std::string row_note(int64_t n, bool notes);
    LocalizedString caption(size_t count);
    // The first five rows in display order, joined by ",".
    LocalizedString order(const std::vector<int64_t>& rows);
    // The selected rows in ascending order cut into runs of consecutive numbers: one number, two
    // joined by ",", or the first and last of a longer run joined by "-"; runs joined by ",".
    std::string compressed_rows(const std::set<int64_t>& selected);
    LocalizedString selection(const std::set<int64_t>& selected);
    LocalizedString activated(int64_t row);
    // The rows shown between the first visible position and one past the last: both ends when
    // the platform reports the last one (`last_known`), else the first, else none.
    LocalizedString visible(const std::vector<int64_t>& rows, size_t first, size_t end, bool last_known);
    // Moves the row at `from` to `to`; positions past the end change nothing.
    void reorder(std::vector<int64_t>& rows, size_t from, size_t to);
    // Removes the row at `index`; an index past the end changes nothing.
    void remove_at(std::vector<int64_t>& rows, size_t index);

}

namespace tree {

    struct Move {
        std::string moved;
        // None: the root.
        std::optional<std::string> parent;
        // None: appended.
        std::optional<int64_t> index;
    };

    LocalizedString count(size_t nodes);
    LocalizedString selection(const std::vector<std::string>& names);
    LocalizedString last_move(const std::optional<Move>& move);

}

namespace feeds {

    struct Picture {
        std::string_view id;
        std::string_view title_key;
        std::string_view credit_key;
    };
    inline constexpr size_t PICTURE_COUNT = 17;
    const std::array<Picture, PICTURE_COUNT>& pictures();
    // The picture's title and credit; an index past the table is a programming error.
    LocalizedString title(size_t index);
    LocalizedString credit(size_t index);
    LocalizedString count(int64_t entries);

}

namespace query {

    inline constexpr int64_t TOTAL_ROWS = 10000;
    // The rows from the viewport's top row (truncated toward zero) to 15 below it.
    LocalizedString viewport(double top);
    LocalizedString caption(int64_t matching);
    LocalizedString resident(int64_t held);

}

namespace webview {

    // What the view does with a requested link.
    enum class Decision : uint8_t { Allow = 0, Refuse = 1, Intercept = 2 };

    // What the embedded tab shows of its last navigation.
    struct EmbeddedStatus {
        enum class Kind : uint8_t { None, Opened, Intercepted } kind { Kind::None };
        // The URL (opened) or the route (intercepted).
        std::string text;
        friend bool operator==(const EmbeddedStatus&, const EmbeddedStatus&) = default;
    };

    // The application's own links ("zub-vitrello://route/") are intercepted: the route, without
    // leading and trailing "/", is opened in the application when it is not empty. Other links
    // load only for http, https and mailto; any other scheme is refused with a warning.
    struct PolicyOutcome {
        Decision decision;
        EmbeddedStatus status;
        // The route to open in the application; none for every decision but an intercept of a
        // non-empty route.
        std::optional<std::string> route;
    };
    PolicyOutcome navigation_policy(std::string_view url);
    // navigation_policy; the status follows an allowed or intercepted link, a refusal is logged
    // as a warning, and an intercepted route is opened in the application (the URL handlers).
    Decision decide_navigation(std::string_view url, EmbeddedStatus& status);

    LocalizedString embedded_status(const EmbeddedStatus& status);
    // No message signal: unsupported; count 0: none yet; else the count and the last text.
    LocalizedString messages(bool supported, int64_t count, const std::string& text);
    LocalizedString message_reply(int64_t count);

}

// Value labels.
// A slider's value with no decimals (half away from zero).
std::string whole_number_text(double value);
// A slider's value with one decimal.
std::string one_decimal_text(double value);
// The benchmark's seed and row count: clamped to 0..4294967295, truncated, in decimal.
std::string benchmark_count_text(double value);
// The media page's fraction as a percentage with no decimals, then "%".
std::string percent_text(double fraction);

// The text page's Markdown block ids: "text_md_block:{n}".
zub::pieces::ElementKey markdown_block_key(uint64_t n);

}

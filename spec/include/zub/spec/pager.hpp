#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pager's records and the text reports its native form sends while the user swipes. A report
// is words separated by white space: "begin <epoch>", "progress <epoch> <position>" and
// "settle <epoch> <page key>"; extra words are ignored. The epoch is the one the pager was last
// updated with, so a report about an older set of pages can be recognised.
namespace zub::spec {

inline constexpr std::string_view PAGER_KIND = "zub.piece.pager";

// "zub.piece.pager": how many pages it holds and whether a position model follows the swipe.
struct PagerProps {
    uint64_t page_count { 0 };
    bool follows_position { false };
};

// What the pager shows: the keys of its pages in display order, the selected key and the epoch
// its reports are to carry.
struct PagerUpdate {
    std::vector<uint64_t> pages;
    uint64_t selected { 0 };
    uint64_t epoch { 0 };
    friend bool operator==(const PagerUpdate&, const PagerUpdate&) = default;
};

struct PagerReport {
    enum class Kind : uint8_t { Begin = 0, Progress = 1, Settle = 2, Other = 3 };
    Kind kind { Kind::Other };
    uint64_t epoch { 0 };
    // The third word when there is one: the raw text (its meaning depends on the kind).
    std::optional<std::string_view> argument;
};

// An unsigned decimal: an optional leading "+", then digits only, no overflow.
std::optional<uint64_t> parse_report_number(std::string_view word);
// A position: a finite decimal float.
std::optional<double> parse_report_position(std::string_view word);
// Splits a report at Unicode white space; none with fewer than two words or an epoch that is not
// an unsigned decimal. The first word decides the kind; an unknown word gives Other.
std::optional<PagerReport> parse_pager_report(std::string_view text);

std::string pager_begin_report(uint64_t epoch);
std::string pager_progress_report(uint64_t epoch, double position);
std::string pager_settle_report(uint64_t epoch, uint64_t key);

}

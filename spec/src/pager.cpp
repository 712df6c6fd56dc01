#include <charconv>
#include <cmath>
#include <limits>

#include <zub/core/geometry/color.hpp>
#include <zub/process/utf8.hpp>
#include <zub/spec/pager.hpp>

namespace zub::spec {

std::optional<uint64_t> parse_report_number(std::string_view word)
{
    if (!word.empty() && word.front() == '+')
        word.remove_prefix(1);
    if (word.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        uint64_t digit = uint64_t(c - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<double> parse_report_position(std::string_view word)
{
    // from_chars takes a leading "-" but not "+"; one "+" is allowed before the digits.
    std::string_view digits = word;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
            return std::nullopt;
    }
    if (digits.empty())
        return std::nullopt;
    double value = 0.0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<PagerReport> parse_pager_report(std::string_view text)
{
    std::vector<std::string_view> words = zub::process::utf8::split_white_space(text);
    if (words.size() < 2)
        return std::nullopt;
    std::optional<uint64_t> epoch = parse_report_number(words[1]);
    if (!epoch)
        return std::nullopt;
    PagerReport report;
    report.epoch = *epoch;
    if (words[0] == "begin")
        report.kind = PagerReport::Kind::Begin;
    else if (words[0] == "progress")
        report.kind = PagerReport::Kind::Progress;
    else if (words[0] == "settle")
        report.kind = PagerReport::Kind::Settle;
    if (words.size() > 2)
        report.argument = words[2];
    return report;
}

std::string pager_begin_report(uint64_t epoch) { return "begin " + std::to_string(epoch); }

std::string pager_progress_report(uint64_t epoch, double position)
{
    return "progress " + std::to_string(epoch) + " " + zub::core::shortest_decimal(position);
}

std::string pager_settle_report(uint64_t epoch, uint64_t key)
{
    return "settle " + std::to_string(epoch) + " " + std::to_string(key);
}

}

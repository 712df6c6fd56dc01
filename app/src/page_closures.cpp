#include <vitrello/page_closures.hpp>

#include <cmath>
#include <cstdio>

#include <zub/core/automation/element_ids.hpp>
#include <zub/core/environment/urls.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>

namespace vitrello::pages {

namespace {

    LocalizedString message(std::string_view key) { return LocalizedString(key); }

    std::string joined(const std::vector<std::string>& parts, std::string_view separator)
    {
        std::string out;
        for (const std::string& part : parts) {
            if (!out.empty())
                out += separator;
            out += part;
        }
        return out;
    }

    const zub::core::ElementDeclarationRegistration markdown_block_ids { { "text_md_block", "zub-vitrello",
        "0.6.1", __FILE__, __LINE__, true } };

    constexpr std::string_view APP_SCHEME = "zub-vitrello://";

    // The scheme before the first ":", lower-cased; empty when the text has none.
    std::string scheme_of(std::string_view url)
    {
        size_t colon = url.find(':');
        if (colon == std::string_view::npos)
            return {};
        std::string scheme(url.substr(0, colon));
        for (char& c : scheme)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return scheme;
    }

}

namespace list {

    LocalizedString row_title(int64_t n) { return message("list_row").arg("n", n); }

    std::string row_badge(int64_t n) { return "#" + std::to_string(n); }

    std::string row_note(int64_t n, bool notes)
    {
        if (!notes)
            return {};
        if (n % 5 == 0)
            return LocalizedString("list_row_note_long").resolve();
        if (n % 3 == 0)
            return LocalizedString("list_row_note").resolve();
        return {};
    }

    LocalizedString caption(size_t count) { return message("list_caption").arg("count", int64_t(count)); }

    LocalizedString order(const std::vector<int64_t>& rows)
    {
        std::vector<std::string> first;
        for (size_t i = 0; i < rows.size() && i < 5; ++i)
            first.push_back(std::to_string(rows[i]));
        return message("list_order").arg("rows", joined(first, ","));
    }

    std::string compressed_rows(const std::set<int64_t>& selected)
    {
        std::vector<std::string> runs;
        auto it = selected.begin();
        while (it != selected.end()) {
            int64_t first = *it, last = *it;
            ++it;
            // A run goes on while the next number follows the last (never past the largest).
            while (it != selected.end() && last != INT64_MAX && *it == last + 1) {
                last = *it;
                ++it;
            }
            if (first == last)
                runs.push_back(std::to_string(first));
            else if (last == first + 1)
                runs.push_back(std::to_string(first) + "," + std::to_string(last));
            else
                runs.push_back(std::to_string(first) + "-" + std::to_string(last));
        }
        return joined(runs, ",");
    }

    LocalizedString selection(const std::set<int64_t>& selected)
    {
        if (selected.empty())
            return message("list_selection_none");
        return message("list_selection")
            .arg("count", int64_t(selected.size()))
            .arg("rows", compressed_rows(selected));
    }

    LocalizedString activated(int64_t row) { return message("list_activated").arg("row", row); }

    LocalizedString visible(const std::vector<int64_t>& rows, size_t first, size_t end, bool last_known)
    {
        const bool first_valid = first < rows.size();
        if (end > 0 && end - 1 < rows.size() && first_valid) {
            if (last_known)
                return message("list_visible").arg("first", rows[first]).arg("last", rows[end - 1]);
            return message("list_visible_first").arg("first", rows[first]);
        }
        if (first_valid)
            return message("list_visible_first").arg("first", rows[first]);
        return message("list_visible_none");
    }

    void reorder(std::vector<int64_t>& rows, size_t from, size_t to)
    {
        if (from >= rows.size() || to >= rows.size() || from == to)
            return;
        int64_t row = rows[from];
        rows.erase(rows.begin() + std::ptrdiff_t(from));
        rows.insert(rows.begin() + std::ptrdiff_t(to), row);
    }

    void remove_at(std::vector<int64_t>& rows, size_t index)
    {
        if (index < rows.size())
            rows.erase(rows.begin() + std::ptrdiff_t(index));
    }

}

namespace tree {

    LocalizedString count(size_t nodes) { return message("tree_count").arg("count", int64_t(nodes)); }

    LocalizedString selection(const std::vector<std::string>& names)
    {
        if (names.empty())
            return message("tree_selection_none");
        return message("tree_selection")
            .arg("count", int64_t(names.size()))
            .arg("names", joined(names, ", "));
    }

    LocalizedString last_move(const std::optional<Move>& move)
    {
        if (!move)
            return message("tree_move_none");
        std::string parent = move->parent ? *move->parent : LocalizedString("tree_root").resolve();
        if (!move->index)
            return message("tree_move_append").arg("name", move->moved).arg("parent", std::move(parent));
        return message("tree_move")
            .arg("index", *move->index)
            .arg("name", move->moved)
            .arg("parent", std::move(parent));
    }

}

namespace feeds {

    const std::array<Picture, PICTURE_COUNT>& pictures()
    {
        static const std::array<Picture, PICTURE_COUNT> table { {
            { "PIA26681", "feeds_sun", "feeds_source_sdo" },
            { "PIA11245", "feeds_mercury", "feeds_source_messenger" },
            { "PIA00104", "feeds_venus", "feeds_source_magellan" },
            { "GSFC_20171208_Archive_e001386", "feeds_earth", "feeds_source_suomi" },
            { "as17-148-22727", "feeds_earth_apollo", "feeds_source_apollo17" },
            { "GSFC_20171208_Archive_e001939", "feeds_moon", "feeds_source_lro" },
            { "PIA00003", "feeds_mars", "feeds_source_viking" },
            { "PIA22946", "feeds_jupiter", "feeds_source_juno" },
            { "PIA02879", "feeds_jupiter_io", "feeds_source_cassini" },
            { "PIA06193", "feeds_saturn", "feeds_source_cassini" },
            { "PIA00032", "feeds_uranus", "feeds_source_voyager2" },
            { "PIA00046", "feeds_neptune", "feeds_source_voyager2" },
            { "PIA19952", "feeds_pluto", "feeds_source_new_horizons" },
            { "carina_nebula", "feeds_carina", "feeds_source_webb" },
            { "GSFC_20171208_Archive_e000842", "feeds_pillars", "feeds_source_hubble" },
            { "PIA04921", "feeds_andromeda", "feeds_source_galex" },
            { "PIA04230", "feeds_whirlpool", "feeds_source_hubble" },
        } };
        return table;
    }

    const Picture& picture(size_t index)
    {
        if (index >= PICTURE_COUNT)
            zub::panic("zubapp: feeds picture index {} is outside 0..16", index);
        return pictures()[index];
    }

    LocalizedString title(size_t index) { return LocalizedString(picture(index).title_key); }
    LocalizedString credit(size_t index) { return LocalizedString(picture(index).credit_key); }
    LocalizedString count(int64_t entries) { return message("feeds_count").arg("count", entries); }

}

namespace query {

    LocalizedString viewport(double top)
    {
        // Truncated toward zero; NaN counts as the top.
        double truncated = std::isnan(top) ? 0.0 : std::trunc(top);
        int64_t from = truncated >= 9.2e18 ? INT64_MAX - 15
            : truncated <= -9.2e18         ? INT64_MIN
                                           : int64_t(truncated);
        return message("query_viewport_box").arg("from", from).arg("to", from + 15);
    }

    LocalizedString caption(int64_t matching)
    {
        return message("query_caption").arg("count", matching).arg("total", TOTAL_ROWS);
    }

    LocalizedString resident(int64_t held)
    {
        return message("query_resident").arg("resident", held).arg("total", TOTAL_ROWS);
    }

}

namespace webview {

    PolicyOutcome navigation_policy(std::string_view url)
    {
        if (url.starts_with(APP_SCHEME)) {
            std::string_view route = url.substr(APP_SCHEME.size());
            while (!route.empty() && route.front() == '/')
                route.remove_prefix(1);
            while (!route.empty() && route.back() == '/')
                route.remove_suffix(1);
            PolicyOutcome outcome { Decision::Intercept,
                EmbeddedStatus { EmbeddedStatus::Kind::Intercepted, std::string(route) }, std::nullopt };
            if (!route.empty())
                outcome.route = std::string(route);
            return outcome;
        }
        std::string scheme = scheme_of(url);
        if (scheme == "http" || scheme == "https" || scheme == "mailto")
            return { Decision::Allow, EmbeddedStatus { EmbeddedStatus::Kind::Opened, std::string(url) },
                std::nullopt };
        return { Decision::Refuse, EmbeddedStatus {}, std::nullopt };
    }

    Decision decide_navigation(std::string_view url, EmbeddedStatus& status)
    {
        PolicyOutcome outcome = navigation_policy(url);
        // A refused link leaves the status of the last navigation as it was.
        if (outcome.decision == Decision::Refuse) {
            zub::log::warn(
                "zubapp::pages::webview", "refused to open a link of the scheme \"{}\"", scheme_of(url));
            return outcome.decision;
        }
        status = outcome.status;
        if (outcome.route)
            zub::core::post_open_url(*outcome.route);
        return outcome.decision;
    }

    LocalizedString embedded_status(const EmbeddedStatus& status)
    {
        using Kind = EmbeddedStatus::Kind;
        switch (status.kind) {
        case Kind::Opened:
            return message("webview_embedded_opened").arg("url", status.text);
        case Kind::Intercepted:
            return message("webview_embedded_intercepted").arg("route", status.text);
        case Kind::None:
            break;
        }
        return message("webview_embedded_status_none");
    }

    LocalizedString messages(bool supported, int64_t count, const std::string& text)
    {
        if (!supported)
            return message("webview_message_unsupported");
        if (count == 0)
            return message("webview_message_none");
        return message("webview_message_received").arg("count", count).arg("text", text);
    }

    LocalizedString message_reply(int64_t count)
    {
        return message("webview_message_reply").arg("count", count);
    }

}

std::string whole_number_text(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", std::round(value) + 0.0);
    return text;
}

std::string one_decimal_text(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", std::round(value * 10.0) / 10.0 + 0.0);
    return text;
}

std::string benchmark_count_text(double value)
{
    if (std::isnan(value) || value <= 0)
        return "0";
    if (value >= 4294967295.0)
        return "4294967295";
    return std::to_string(uint64_t(value));
}

std::string percent_text(double fraction) { return whole_number_text(fraction * 100.0) + "%"; }

zub::pieces::ElementKey markdown_block_key(uint64_t n)
{
    return zub::pieces::ElementKey::keyed(markdown_block_ids.declaration(), n);
}

}

#include <zub/localization/localizer.hpp>

#include <algorithm>
#include <cstdlib>

#include <unicode/utf8.h>

#include <zub/localization/formatting.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>

#include "formatter_memory.hpp"
#include "locale_cell.hpp"

namespace zub::localization {

namespace {

    constexpr std::string_view left_bracket = "\xE2\x9F\xA8"; // ⟨
    constexpr std::string_view right_bracket = "\xE2\x9F\xA9"; // ⟩
    constexpr std::string_view pseudo_suffix
        = " \xE3\x83\xBB\xE3\x83\xAD\xE3\x83\xB3\xE3\x82\xB0"; // " ・ロング"

    std::string bracketed(std::string_view text)
    {
        std::string out;
        out.reserve(text.size() + 6);
        out += left_bracket;
        out += text;
        out += right_bracket;
        return out;
    }

    std::string underscores_to_hyphens(std::string_view tag)
    {
        std::string out(tag);
        std::replace(out.begin(), out.end(), '_', '-');
        return out;
    }

    bool valid_utf8(std::string_view text)
    {
        int32_t i = 0, length = static_cast<int32_t>(text.size());
        while (i < length) {
            UChar32 c;
            U8_NEXT(text.data(), i, length, c);
            if (c < 0)
                return false;
        }
        return true;
    }

    // ZUB_LOCALE when it is set and valid UTF-8.
    std::optional<std::string> zub_locale_variable()
    {
        const char* value = std::getenv("ZUB_LOCALE");
        if (!value || !valid_utf8(value))
            return std::nullopt;
        return std::string(value);
    }

    std::optional<std::string_view> chinese_alias(std::string_view tag)
    {
        if (tag == "zh-SG" || tag == "zh-Hans" || tag == "zh-Hans-CN")
            return "zh-CN";
        if (tag == "zh-Hant" || tag == "zh-Hant-TW")
            return "zh-TW";
        return std::nullopt;
    }

    struct CatalogEntry {
        const Catalog* catalog;
        BundleMap bundles;
    };

    struct Localizer {
        std::string default_locale { "en" };
        std::unordered_map<const Catalog*, CatalogEntry> catalogs;
        BundleMap app_bundles;
        BundleMap core_bundles;
        LocaleCell locale;
        int borrows { 0 }; // > 0 shared, -1 exclusive
    };

    // A scoped borrow of the thread's localizer; a write during a read (or any nested write)
    // is a programming error.
    class Borrow {
    public:
        Borrow(Localizer& localizer, bool exclusive)
            : m_localizer(localizer)
            , m_exclusive(exclusive)
        {
            if (exclusive ? localizer.borrows != 0 : localizer.borrows < 0)
                zub::panic("zub-localization: localizer already borrowed");
            localizer.borrows = exclusive ? -1 : localizer.borrows + 1;
        }
        ~Borrow() { m_localizer.borrows = m_exclusive ? 0 : m_localizer.borrows - 1; }
        Borrow(const Borrow&) = delete;
        Borrow& operator=(const Borrow&) = delete;

    private:
        Localizer& m_localizer;
        bool m_exclusive;
    };

    Localizer& localizer()
    {
        thread_local std::unique_ptr<Localizer> cell;
        if (!cell) {
            auto created = std::make_unique<Localizer>();
            auto variable = zub_locale_variable();
            created->core_bundles = build_bundles(core_catalog());
            created->locale.create(variable ? underscores_to_hyphens(*variable) : std::string("en"));
            cell = std::move(created);
        }
        return *cell;
    }

    std::vector<std::string>& system_locale_list()
    {
        thread_local std::vector<std::string> list;
        return list;
    }

    fluent::Arguments convert(const MessageArgs& arguments)
    {
        fluent::Arguments out;
        out.reserve(arguments.size());
        for (const auto& [name, value] : arguments)
            out.emplace_back(name, value.to_fluent_value());
        return out;
    }

    // One lookup in one bundle map: the bundle of the tag, of the tag without extension, of its
    // primary language or of its Chinese alias, and only that bundle.
    std::optional<std::string> try_format(const BundleMap& bundles, std::string_view tag,
        std::string_view key, const fluent::Arguments& arguments)
    {
        if (bundles.empty())
            return std::nullopt;
        const fluent::Bundle* bundle = nullptr;
        std::string_view stripped = strip_unicode_extension(tag);
        std::optional<std::string_view> alias = chinese_alias(stripped);
        for (std::string_view candidate : { tag, stripped, primary_language(tag) }) {
            auto it = bundles.find(std::string(candidate));
            if (it != bundles.end()) {
                bundle = it->second.get();
                break;
            }
        }
        if (!bundle && alias) {
            auto it = bundles.find(std::string(*alias));
            if (it != bundles.end())
                bundle = it->second.get();
        }
        if (!bundle)
            return std::nullopt;
        size_t dot = key.find('.');
        std::string_view id = key.substr(0, dot);
        const fluent::Entry* message = bundle->message(id);
        if (!message)
            return std::nullopt;
        const fluent::Pattern* pattern = nullptr;
        if (dot != std::string_view::npos) {
            std::string_view attribute = key.substr(dot + 1);
            for (const auto& a : message->attributes)
                if (a.id == attribute)
                    pattern = &a.value;
        } else if (message->value) {
            pattern = &*message->value;
        }
        if (!pattern)
            return std::nullopt;
        std::vector<std::string> errors; // resolution problems show in the text itself
        return bundle->format_pattern(*pattern, &arguments, errors);
    }

    std::string finish(std::optional<std::string> text, bool pseudo, std::string_view missing)
    {
        if (!text)
            return bracketed(missing);
        if (pseudo)
            return pseudo_localize(*text) + std::string(pseudo_suffix);
        return std::move(*text);
    }

    std::string format_entry(const CatalogEntry& entry, std::string_view locale, std::string_view key,
        const MessageArgs& arguments)
    {
        fluent::Arguments converted = convert(arguments);
        bool pseudo = is_pseudo_locale(locale);
        if (pseudo)
            locale.remove_suffix(3);
        auto text = try_format(entry.bundles, locale, key, converted);
        if (!text)
            text = try_format(entry.bundles, entry.catalog->default_locale, key, converted);
        return finish(std::move(text), pseudo, std::string(entry.catalog->name) + "::" + std::string(key));
    }

}

fluent::Value MessageArg::to_fluent_value() const
{
    if (const auto* text = std::get_if<std::string>(&m_value))
        return *text;
    if (const auto* number = std::get_if<double>(&m_value))
        return fluent::Number { *number, {} };
    if (const auto* text = std::get_if<reactive::Signal<std::string>>(&m_value))
        return text->get();
    if (const auto* integer = std::get_if<reactive::Signal<int64_t>>(&m_value))
        return fluent::Number { static_cast<double>(integer->get()), {} };
    return fluent::Number { std::get<reactive::Signal<double>>(m_value).get(), {} };
}

BundleMap build_bundles(CatalogTable table)
{
    BundleMap map;
    for (const auto& [tag, source] : table) {
        std::string language = parse_locale_text(tag).value_or("en");
        auto bundle = std::make_unique<fluent::Bundle>(language);
        bundle->set_use_isolating(true);
        bundle->set_number_hook(format_fluent_number);
        bundle->set_datetime_hook(format_fluent_datetime);
        bundle->add_function("NUMBER", number_function);
        bundle->add_function("DATETIME", datetime_function);
        fluent::Resource resource = fluent::parse(source);
        if (!resource.errors.empty())
            zub::log::warn(
                "zub_localization", "zub-localization: {}: {} syntax error(s)", tag, resource.errors.size());
        // Within one source the first definition wins; the report of later ones is not needed.
        (void)bundle->add_resource(std::move(resource));
        map.insert_or_assign(std::string(tag), std::move(bundle));
    }
    return map;
}

reactive::Signal<std::string> locale_signal() { return localizer().locale.signal(); }

std::string current_locale()
{
    Localizer& l = localizer();
    return l.locale.read();
}

void set_locale(std::string_view tag)
{
    Localizer& l = localizer();
    l.locale.write(underscores_to_hyphens(tag));
}

void register_catalog(const Catalog& catalog)
{
    Localizer& l = localizer();
    Borrow borrow(l, true);
    if (l.catalogs.contains(&catalog))
        return;
    l.catalogs.emplace(&catalog, CatalogEntry { &catalog, build_bundles(catalog.entries) });
}

void install_app_catalogs(std::string_view default_locale, CatalogTable table)
{
    Localizer& l = localizer();
    std::optional<std::string> chosen;
    {
        Borrow borrow(l, true);
        l.app_bundles = build_bundles(table);
        l.default_locale = std::string(default_locale);
        std::vector<std::string> candidates;
        if (auto variable = zub_locale_variable())
            candidates.push_back(*variable);
        else
            candidates = system_locale_list();
        chosen = negotiate_system_locale(candidates, l.app_bundles, l.core_bundles);
        if (!chosen)
            chosen = l.default_locale;
    }
    l.locale.write(*chosen);
}

void set_system_locales(std::span<const std::string> tags)
{
    auto& list = system_locale_list();
    for (const auto& tag : tags)
        if (std::find(list.begin(), list.end(), tag) == list.end())
            list.push_back(tag);
}

std::vector<std::string> system_locales() { return system_locale_list(); }

std::string default_locale()
{
    Localizer& l = localizer();
    return l.default_locale;
}

std::optional<std::string> negotiate_system_locale(
    std::span<const std::string> candidates, const BundleMap& app_bundles, const BundleMap& core_bundles)
{
    const BundleMap& searched = app_bundles.empty() ? core_bundles : app_bundles;
    for (const auto& candidate : candidates) {
        std::string tag = underscores_to_hyphens(candidate);
        for (std::string_view key :
            { std::string_view(tag), strip_unicode_extension(tag), primary_language(tag) })
            if (searched.contains(std::string(key)))
                return tag;
        if (is_pseudo_locale(tag))
            return tag;
    }
    return std::nullopt;
}

std::string_view strip_unicode_extension(std::string_view tag)
{
    size_t cut = tag.find("-u-");
    return cut == std::string_view::npos ? tag : tag.substr(0, cut);
}

std::string_view primary_language(std::string_view tag) { return tag.substr(0, tag.find('-')); }

bool is_pseudo_locale(std::string_view tag) { return tag.size() > 2 && tag.ends_with("-XA"); }

bool language_is_right_to_left(std::string_view tag)
{
    std::string language(tag.substr(0, tag.find_first_of("-_")));
    for (char& c : language)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (std::string_view rtl : { "ar", "he", "iw", "fa", "ur", "ps", "sd", "ug", "yi", "dv", "ku" })
        if (language == rtl)
            return true;
    return false;
}

std::string format_message(std::string_view locale, std::string_view key, const MessageArgs& arguments)
{
    Localizer& l = localizer();
    Borrow borrow(l, false);
    size_t separator = key.rfind("::");
    if (separator != std::string_view::npos) {
        std::string_view prefix = key.substr(0, separator);
        const CatalogEntry* found = nullptr;
        size_t matches = 0;
        for (const auto& [identity, entry] : l.catalogs) {
            if (entry.catalog->name == prefix) {
                found = &entry;
                ++matches;
            }
        }
        if (matches != 1)
            return bracketed(key);
        return format_entry(*found, locale, key.substr(separator + 2), arguments);
    }
    fluent::Arguments converted = convert(arguments);
    bool pseudo = is_pseudo_locale(locale);
    if (pseudo)
        locale.remove_suffix(3);
    std::optional<std::string> text = try_format(l.app_bundles, locale, key, converted);
    if (!text)
        text = try_format(l.app_bundles, l.default_locale, key, converted);
    if (!text)
        text = try_format(l.core_bundles, locale, key, converted);
    if (!text)
        text = try_format(l.core_bundles, "en", key, converted);
    return finish(std::move(text), pseudo, key);
}

std::string format_in_catalog(
    const Catalog& catalog, std::string_view locale, std::string_view key, const MessageArgs& arguments)
{
    register_catalog(catalog);
    Localizer& l = localizer();
    Borrow borrow(l, false);
    auto it = l.catalogs.find(&catalog);
    if (it == l.catalogs.end())
        zub::panic("zub-localization: catalog {} is not registered", catalog.name);
    return format_entry(it->second, locale, key, arguments);
}

std::string localize(std::string_view key)
{
    std::string locale = current_locale();
    return format_message(locale, key);
}

std::string pseudo_localize(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        switch (c) {
        case 'A':
            out += "\xC3\x81";
            break;
        case 'E':
            out += "\xC3\x89";
            break;
        case 'I':
            out += "\xC3\x8D";
            break;
        case 'O':
            out += "\xC3\x93";
            break;
        case 'U':
            out += "\xC3\x9A";
            break;
        case 'Y':
            out += "\xC3\x9D";
            break;
        case 'a':
            out += "\xC3\xA1";
            break;
        case 'e':
            out += "\xC3\xA9";
            break;
        case 'i':
            out += "\xC3\xAD";
            break;
        case 'o':
            out += "\xC3\xB3";
            break;
        case 'u':
            out += "\xC3\xBA";
            break;
        case 'y':
            out += "\xC3\xBD";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

std::string strip_isolation_marks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 3) == fluent::first_strong_isolate
            || text.substr(i, 3) == fluent::pop_directional_isolate) {
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

}

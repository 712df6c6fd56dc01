#include <zub/process/fonts.hpp>
#include <zub/process/identity.hpp>
#include <zub/process/utf8.hpp>
#include <zub/reactive/log.hpp>

#include <algorithm>
#include <fontconfig/fontconfig.h>

namespace zub::process {

namespace fs = std::filesystem;

namespace {

    bool names_directory(const fs::path& path)
    {
        std::error_code error;
        return fs::is_directory(path, error);
    }

    bool has_font_extension(const fs::path& path)
    {
        // path::extension() gives "" for a name whose only dot leads it (".ttf").
        std::string ext = path.filename().extension().string();
        if (ext.size() < 2)
            return false;
        ext.erase(0, 1);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
        });
        return ext == "ttf" || ext == "otf" || ext == "ttc";
    }

    // Big-endian readers over a bounds-checked span; callers check the bounds first.
    uint32_t u16(std::span<const uint8_t> bytes, uint64_t at)
    {
        return (uint32_t(bytes[at]) << 8) | bytes[at + 1];
    }
    uint32_t u32(std::span<const uint8_t> bytes, uint64_t at)
    {
        return (u16(bytes, at) << 16) | u16(bytes, at + 2);
    }
    bool tag_is(std::span<const uint8_t> bytes, uint64_t at, const char* tag)
    {
        return bytes[at] == uint8_t(tag[0]) && bytes[at + 1] == uint8_t(tag[1])
            && bytes[at + 2] == uint8_t(tag[2]) && bytes[at + 3] == uint8_t(tag[3]);
    }

    std::string utf16be(std::span<const uint8_t> bytes)
    {
        std::string out;
        const size_t units = bytes.size() / 2;
        for (size_t i = 0; i < units; ++i) {
            const char32_t unit = u16(bytes, 2 * i);
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
                const char32_t low = u16(bytes, 2 * (i + 1));
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    utf8::append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    ++i;
                    continue;
                }
            }
            // utf8::append turns an unpaired surrogate into U+FFFD.
            utf8::append(out, unit);
        }
        return out;
    }

    std::string latin1(std::span<const uint8_t> bytes)
    {
        std::string out;
        for (uint8_t byte : bytes)
            utf8::append(out, byte);
        return out;
    }

    struct Candidate {
        std::optional<std::string> name;
        int preference { -1 };

        void offer(std::string text, int pref)
        {
            if (!name || preference < pref) {
                name = std::move(text);
                preference = pref;
            }
        }
    };

}

std::optional<fs::path> font_root()
{
    std::vector<fs::path> candidates;
    if (auto env = env_text("ZUB_FONT_ROOT"))
        candidates.emplace_back(*env);
    if (auto dir = executable_dir()) {
        candidates.push_back(*dir / "../Resources/fonts");
        candidates.push_back(*dir / "Resources/fonts");
        candidates.push_back(*dir / "fonts");
    }
    for (const auto& candidate : candidates)
        if (names_directory(candidate))
            return candidate;
    return std::nullopt;
}

std::vector<fs::path> bundled_font_files()
{
    std::vector<fs::path> files;
    auto root = font_root();
    if (!root)
        return files;
    std::error_code error;
    fs::directory_iterator entries(*root, error);
    if (error)
        return files;
    for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(error)) {
        if (error)
            break;
        const fs::path& path = it->path();
        std::error_code status_error;
        if (has_font_extension(path) && fs::is_regular_file(path, status_error))
            files.push_back(path);
    }
    // path's operator< compares component by component; within one folder that is the byte
    // order of the file names.
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::string> font_family_names(std::span<const uint8_t> content)
{
    const uint64_t length = content.size();
    if (length < 4)
        return std::nullopt;
    uint64_t base = 0;
    if (tag_is(content, 0, "ttcf")) {
        if (length < 16)
            return std::nullopt;
        base = u32(content, 12);
    }
    if (base + 4 > length)
        return std::nullopt;
    const bool known_format
        = (content[base] == 0 && content[base + 1] == 1 && content[base + 2] == 0 && content[base + 3] == 0)
        || tag_is(content, base, "OTTO") || tag_is(content, base, "true");
    if (!known_format)
        return std::nullopt;
    if (base + 6 > length)
        return std::nullopt;
    const uint32_t table_count = u16(content, base + 4);
    if (table_count == 0)
        return std::nullopt;

    const uint64_t records_that_fit = (length - base) / 16;
    std::optional<uint64_t> record;
    for (uint64_t i = 0; i < table_count && i < records_that_fit; ++i) {
        // Only the tag is read here; a tag past the end stops the walk.
        if (base + 16 + 16 * i > length)
            break;
        if (tag_is(content, base + 12 + 16 * i, "name")) {
            record = i;
            break;
        }
    }
    if (!record)
        return std::nullopt;
    if (base + 28 + 16 * *record > length)
        return std::nullopt;
    const uint64_t table = u32(content, base + 20 + 16 * *record);
    const uint64_t table_length = u32(content, base + 24 + 16 * *record);
    if (table + table_length > length || table_length < 6)
        return std::nullopt;
    const auto name_table = content.subspan(table, table_length);
    const uint32_t name_count = u16(name_table, 2);
    const uint64_t string_area = u16(name_table, 4);
    if (name_count == 0)
        return std::nullopt;

    Candidate family;
    Candidate typographic;
    for (uint64_t j = 0; j < name_count; ++j) {
        if (18 + 12 * j > table_length)
            return std::nullopt;
        const uint64_t at = 6 + 12 * j;
        const uint32_t platform = u16(name_table, at);
        const uint32_t encoding = u16(name_table, at + 2);
        const uint32_t language = u16(name_table, at + 4);
        const uint32_t name_id = u16(name_table, at + 6);
        const uint64_t string_length = u16(name_table, at + 8);
        const uint64_t string_offset = u16(name_table, at + 10);
        if (name_id != 1 && name_id != 16)
            continue;
        if (string_area + string_offset + string_length > table_length)
            continue;
        const auto bytes = name_table.subspan(string_area + string_offset, string_length);
        std::string text;
        int preference;
        if (platform == 0) {
            text = utf16be(bytes);
            preference = 1;
        } else if (platform == 3) {
            text = utf16be(bytes);
            preference = language == 0x0409 ? 3 : 2;
        } else if (platform == 1 && encoding == 0) {
            text = latin1(bytes);
            preference = 0;
        } else {
            continue;
        }
        text = utf8::trim_white_space(text);
        if (text.empty())
            continue;
        (name_id == 1 ? family : typographic).offer(std::move(text), preference);
    }
    if (typographic.name)
        return typographic.name;
    return family.name;
}

size_t register_bundled_fonts()
{
    size_t registered = 0;
    for (const auto& path : bundled_font_files()) {
        const std::string& native = path.native();
        if (native.find('\0') != std::string::npos)
            continue;
        if (FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(native.c_str())))
            ++registered;
        else
            log::warn("zub_toolkit_gtk", "could not register bundled font {}", native);
    }
    return registered;
}

}

#include <zub/spec/symbols.hpp>

#include <zub/process/fd_io.hpp>
#include <zub/process/identity.hpp>
#include <zub/spec/app_defaults.hpp>
#include <zub/spec/resource.hpp>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zub::spec {

namespace {

    constexpr std::array<std::string_view, BUILTIN_SYMBOL_COUNT> NAMES = {
        "Add",
        "Remove",
        "Delete",
        "Edit",
        "New",
        "Open",
        "Save",
        "Print",
        "Refresh",
        "Search",
        "Share",
        "Settings",
        "Info",
        "Star",
        "Bookmark",
        "Back",
        "Forward",
        "Up",
        "Down",
        "Home",
        "Sidebar",
        "Filter",
        "Sort",
        "More",
        "Play",
        "Pause",
        "Stop",
        "Camera",
        "Code",
        "Light",
        "Dark",
        "Auto",
        "ZoomIn",
        "ZoomOut",
        "ZoomReset",
        "Undo",
        "Redo",
        "Copy",
        "Cut",
        "Paste",
        "Mail",
        "Folder",
        "Document",
        "Check",
        "Close",
        "Warning",
        "Rectangle",
        "Oval",
        "Circle",
        "CircleFilled",
        "Line",
        "Group",
        "Ungroup",
        "Text",
        "Location",
        "Tabs",
        "Book",
        "History",
    };

#define ZUB_LENS                                                                                             \
    "M10 3a7 7 0 1 0 4.2 12.6l5.1 5.1 1.4-1.4-5.1-5.1A7 7 0 0 0 10 3zm0 2a5 5 0 1 1 0 10 5 5 0 0 1 0-10z"
#define ZUB_FOLDER "M2 5h7l2 2h11v12H2z"

    // Indexed by id; ids 55..57 lie beyond the table.
    constexpr std::array<const char*, 55> PATHS = {
        /* 0 Add */ "M11 5h2v6h6v2h-6v6h-2v-6H5v-2h6z",
        /* 1 Remove */ "M5 11h14v2H5z",
        /* 2 Delete */ "M9 3h6v2h5v2H4V5h5zM6 8h12l-1 13H7zm3 2v9h2v-9zm4 0v9h2v-9z",
        /* 3 Edit */ "M3 17.2V21h3.8L18 9.8 14.2 6zM15.6 4.6l3.8 3.8 1.9-1.9-3.8-3.8z",
        /* 4 New */ "M5 3h9l5 5v13H5zm2 2v14h10V9h-4V5zm4 6h2v2h2v2h-2v2h-2v-2H9v-2h2z",
        /* 5 Open */ ZUB_FOLDER,
        /* 6 Save */ "M4 3h13l4 4v14H4zm2 2v4h10V5zm6 7a3 3 0 1 0 0 6 3 3 0 0 0 0-6z",
        /* 7 Print */ "M7 3h10v5H7zM3 9h18v8h-4v4H7v-4H3zm6 6v4h6v-4z",
        /* 8 Refresh */ "M12 4a8 8 0 1 0 8 8h-2a6 6 0 1 1-6-6h1.5l-2 2 1.4 1.4L17.3 5 12.9.6 11.5 2l2 2z",
        /* 9 Search */ ZUB_LENS,
        /* 10 Share */ "M11 6h2v8h-2zM8 6l4-4 4 4zM4 10h5v2H6v8h12v-8h-3v-2h5v12H4z",
        /* 11 Settings */
        "M22.3 10.2L22.3 13.8L19.6 14.4L19.1 15.7L20.6 18.1L18.1 20.6L15.7 19.1L14.4 19.6L13.8 22.3L10.2 22.3"
        "L9.6 19.6L8.3 19.1L5.9 20.6L3.4 18.1L4.9 15.7L4.4 14.4L1.7 13.8L1.7 10.2L4.4 9.6L4.9 8.3L3.4 5.9"
        "L5.9 3.4L8.3 4.9L9.6 4.4L10.2 1.7L13.8 1.7L14.4 4.4L15.7 4.9L18.1 3.4L20.6 5.9L19.1 8.3L19.6 9.6z"
        "M12 8.5a3.5 3.5 0 1 0 0 7 3.5 3.5 0 0 0 0-7z",
        /* 12 Info */ "M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20zm-1 8h2v7h-2zm0-4h2v2h-2z",
        /* 13 Star */ "M12 2l2.9 6.9 7.1.6-5.4 4.7 1.6 7-6.2-3.8-6.2 3.8 1.6-7L2 9.5l7.1-.6z",
        /* 14 Bookmark */ "M6 3h12v18l-6-4-6 4z",
        /* 15 Back */ "M15.4 5.4 14 4l-8 8 8 8 1.4-1.4L8.8 12z",
        /* 16 Forward */ "M8.6 5.4 10 4l8 8-8 8-1.4-1.4 6.6-6.6z",
        /* 17 Up */ "M5.4 15.4 4 14l8-8 8 8-1.4 1.4L12 8.8z",
        /* 18 Down */ "M5.4 8.6 4 10l8 8 8-8-1.4-1.4-6.6 6.6z",
        /* 19 Home */ "M12 3l9 8h-3v10h-5v-6h-2v6H6V11H3z",
        /* 20 Sidebar */ "M3 4h18v16H3zm2 2v12h4V6zm6 0v12h8V6z",
        /* 21 Filter */ "M3 4h18l-7 8v7l-4 2v-9z",
        /* 22 Sort */ "M3 6h18v2H3zm0 5h12v2H3zm0 5h6v2H3z",
        /* 23 More */
        "M5 10a2 2 0 1 0 0 4 2 2 0 0 0 0-4zm7 0a2 2 0 1 0 0 4 2 2 0 0 0 0-4zm7 0a2 2 0 1 0 0 4 2 2 0 0 0 "
        "0-4z",
        /* 24 Play */ "M8 5l11 7-11 7z",
        /* 25 Pause */ "M7 5h3v14H7zm7 0h3v14h-3z",
        /* 26 Stop */ "M6 6h12v12H6z",
        /* 27 Camera */ "M9 4h6l2 3h4v13H3V7h4zm3 5a4 4 0 1 0 0 8 4 4 0 0 0 0-8z",
        /* 28 Code */ "M8.6 16.6 4 12l4.6-4.6L7.2 6l-6 6 6 6zm6.8 0L20 12l-4.6-4.6L16.8 6l6 6-6 6z",
        /* 29 Light */
        "M12 7a5 5 0 1 0 0 10 5 5 0 0 0 0-10zM11 1h2v4h-2zm0 18h2v4h-2zM1 11h4v2H1zm18 0h4v2h-4z",
        /* 30 Dark */ "M12 3a9 9 0 1 0 9 9 7 7 0 0 1-9-9z",
        /* 31 Auto */ "M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20zm0 2v16a8 8 0 0 0 0-16z",
        /* 32 ZoomIn */ ZUB_LENS "M9 7h2v2h2v2h-2v2H9v-2H7V9h2z",
        /* 33 ZoomOut */ ZUB_LENS "M7 9h6v2H7z",
        /* 34 ZoomReset */ ZUB_LENS "M8 8h4v4H8z",
        /* 35 Undo */ "M9 5 3 10l6 5v-4h5a4 4 0 0 1 0 8h-3v2h3a6 6 0 0 0 0-12H9z",
        /* 36 Redo */ "M15 5l6 5-6 5v-4h-5a4 4 0 0 0 0 8h3v2h-3a6 6 0 0 1 0-12h5z",
        /* 37 Copy */ "M8 2h12v14H8zm2 2v10h8V4zM4 6h2v14h10v2H4z",
        /* 38 Cut */
        "M6 3a3 3 0 1 0 0 6 3 3 0 0 0 0-6zm0 12a3 3 0 1 0 0 6 3 3 0 0 0 0-6zM8.6 7.6 21 17v2h-1L7.4 9zM14 "
        "11l7-6v2l-5.6 5.4z",
        /* 39 Paste */ "M9 2h6v3H9zM5 4h3v3h8V4h3v18H5z",
        /* 40 Mail */ "M2 5h20v14H2zm2 2 8 6 8-6z",
        /* 41 Folder */ ZUB_FOLDER,
        /* 42 Document */ "M5 2h9l5 5v15H5zm2 2v16h10V8h-4V4zm1 8h8v2H8zm0 4h8v2H8z",
        /* 43 Check */ "M9 16.2L4.8 12l-1.4 1.4L9 19 21 7l-1.4-1.4z",
        /* 44 Close */
        "M6.4 5 5 6.4 10.6 12 5 17.6 6.4 19 12 13.4 17.6 19 19 17.6 13.4 12 19 6.4 17.6 5 12 10.6z",
        /* 45 Warning */ "M12 2 1 21h22zm-1 7h2v6h-2zm0 8h2v2h-2z",
        /* 46 Rectangle */ "M3 5h18v14H3zm2 2v10h14V7z",
        /* 47 Oval */
        "M2 12C2 8.1 6.5 5 12 5s10 3.1 10 7-4.5 7-10 7S2 15.9 2 12zm2 0c0 2.8 3.6 5 8 5s8-2.2 "
        "8-5-3.6-5-8-5-8 2.2-8 5z",
        /* 48 Circle */ "M12 4a8 8 0 1 0 0 16 8 8 0 0 0 0-16zm0 2a6 6 0 1 1 0 12 6 6 0 0 1 0-12z",
        /* 49 CircleFilled */ "M12 4a8 8 0 1 0 0 16 8 8 0 0 0 0-16z",
        /* 50 Line */ "M4.4 18.2 18.2 4.4l1.4 1.4L5.8 19.6z",
        /* 51 Group */ "M2 2h20v20H2zm2 2v16h16V4zm2 2h5v5H6zm7 7h5v5h-5z",
        /* 52 Ungroup */ "M3 3h8v8H3zM13 13h8v8h-8z",
        /* 53 Text */ nullptr,
        /* 54 Location */
        "M12 2a7 7 0 0 1 6.3 10L12 22 5.7 12A7 7 0 0 1 12 2zm0 4a3 3 0 1 0 0 6 3 3 0 0 0 0-6z",
    };

#undef ZUB_LENS
#undef ZUB_FOLDER

    bool is_regular_no_follow(const std::filesystem::path& p)
    {
        struct stat st;
        return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    bool is_regular(const std::filesystem::path& p)
    {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    // Writes through a fresh temporary file in the same folder and renames it into place, so a
    // planted link at the final name is replaced, never followed.
    bool write_atomically(const std::filesystem::path& target, std::string_view content)
    {
        std::string pattern = (target.parent_path() / ".symbol-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return false;
        bool ok = process::write_all(fd, content);
        ::fchmod(fd, 0644);
        ok = ::close(fd) == 0 && ok;
        if (!ok || ::rename(name.data(), target.c_str()) != 0) {
            ::unlink(name.data());
            return false;
        }
        return true;
    }

    std::optional<std::string_view> strip_suffix(std::string_view name, std::string_view suffix)
    {
        if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
            return name.substr(0, name.size() - suffix.size());
        return std::nullopt;
    }

}

std::string_view builtin_symbol_name(uint8_t id)
{
    return id < NAMES.size() ? NAMES[id] : std::string_view {};
}

std::optional<std::string_view> builtin_symbol_path_data(uint8_t id)
{
    if (id >= PATHS.size() || PATHS[id] == nullptr)
        return std::nullopt;
    return std::string_view(PATHS[id]);
}

std::optional<std::string> builtin_symbol_svg(uint8_t id)
{
    auto data = builtin_symbol_path_data(id);
    if (!data)
        return std::nullopt;
    std::string svg
        = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path fill-rule=\"evenodd\" d=\"";
    svg += *data;
    svg += "\"/></svg>";
    return svg;
}

std::optional<std::filesystem::path> symbol_cache_dir()
{
    auto cache = process::cache_dir();
    if (!cache)
        return std::nullopt;
    return *cache / "zub-symbols";
}

std::optional<std::filesystem::path> builtin_symbol_file(uint8_t id)
{
    auto svg = builtin_symbol_svg(id);
    if (!svg)
        return std::nullopt;
    auto dir = symbol_cache_dir();
    if (!dir)
        return std::nullopt;
    std::filesystem::path file = *dir / (std::string(builtin_symbol_name(id)) + ".svg");
    if (is_regular_no_follow(file))
        return file;
    if (!process::make_private_folders(*dir) || !write_atomically(file, *svg))
        return std::nullopt;
    return file;
}

std::optional<std::filesystem::path> vector_symbol_path_from(
    std::string_view name, const std::optional<std::filesystem::path>& program_dir)
{
    std::vector<std::filesystem::path> roots;
    const char* root = std::getenv("ZUB_VECTOR_SVG_ROOT");
    if (root && is_valid_utf8(root))
        roots.emplace_back(root);
    if (program_dir) {
        roots.push_back(*program_dir / "../Resources/vectors/svg");
        roots.push_back(*program_dir / "vectors/svg");
    }
    auto find = [&](std::string_view stem) -> std::optional<std::filesystem::path> {
        for (const auto& r : roots) {
            std::filesystem::path p = r / (std::string(stem) + ".svg");
            if (is_regular(p))
                return p;
        }
        return std::nullopt;
    };
    if (auto exact = find(name))
        return exact;
    std::optional<std::string_view> base = strip_suffix(name, "__light");
    if (!base)
        base = strip_suffix(name, "__bold");
    if (!base)
        return std::nullopt;
    return find(*base);
}

std::optional<std::filesystem::path> vector_symbol_path(std::string_view name)
{
    return vector_symbol_path_from(name, executable_dir());
}

}

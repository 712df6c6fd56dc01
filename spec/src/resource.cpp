#include <zub/spec/app_defaults.hpp>
#include <zub/spec/resource.hpp>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zub::spec {

namespace {

    std::optional<fs::path> env_root(const char* name)
    {
        const char* value = std::getenv(name);
        if (!value || !is_valid_utf8(value))
            return std::nullopt;
        return fs::path(value);
    }

    bool regular_file_at(const fs::path& p)
    {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    bool path_exists(const fs::path& p)
    {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0;
    }

    std::optional<std::string_view> strip_suffix(std::string_view name, std::string_view suffix)
    {
        if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
            return name.substr(0, name.size() - suffix.size());
        return std::nullopt;
    }

    class Mapping : public AssetBytes::Owner {
    public:
        Mapping(void* at, size_t size)
            : m_at(at)
            , m_size(size)
        {
        }
        ~Mapping() override
        {
            if (m_at)
                ::munmap(m_at, m_size);
        }

    private:
        void* m_at;
        size_t m_size;
    };

    class Buffer : public AssetBytes::Owner {
    public:
        explicit Buffer(std::vector<uint8_t> bytes)
            : m_bytes(std::move(bytes))
        {
        }
        const std::vector<uint8_t>& bytes() const { return m_bytes; }

    private:
        std::vector<uint8_t> m_bytes;
    };

    std::atomic<AssetLoader> g_loader { nullptr };
    std::mutex g_loader_install;

}

bool has_extension(std::string_view name)
{
    size_t slash = name.rfind('/');
    std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    size_t dot = last.find('.', 1);
    if (last.empty() || dot == std::string_view::npos)
        return false;
    return last != "..";
}

std::optional<fs::path> resource_path_from(std::string_view name, const std::optional<fs::path>& program_dir)
{
    std::vector<fs::path> roots;
    for (const char* var : { "ZUB_IMAGE_ROOT", "ZUB_VECTOR_RASTER_ROOT", "ZUB_ASSET_ROOT" })
        if (auto root = env_root(var))
            roots.push_back(*root);
    if (program_dir)
        for (const char* rel : { "../Resources/images", "../Resources/vectors/raster", "../Resources/assets",
                 "images", "vectors/raster", "assets" })
            roots.push_back(*program_dir / rel);

    std::vector<std::string_view> candidates { name };
    if (auto plain = strip_suffix(name, "__light"))
        candidates.push_back(*plain);
    else if (auto plain = strip_suffix(name, "__bold"))
        candidates.push_back(*plain);
    bool probe = !has_extension(name);
    static constexpr const char* EXTENSIONS[] = { "png", "jpg", "jpeg", "gif", "bmp", "webp", "pdf", "svg" };

    for (std::string_view candidate : candidates) {
        for (const fs::path& root : roots) {
            fs::path exact = root / candidate;
            if (regular_file_at(exact))
                return exact;
            if (!probe)
                continue;
            for (const char* ext : EXTENSIONS) {
                fs::path probed = root / (std::string(candidate) + "." + ext);
                if (regular_file_at(probed))
                    return probed;
            }
        }
    }
    return std::nullopt;
}

std::optional<fs::path> resource_path(std::string_view name)
{
    return resource_path_from(name, executable_dir());
}

std::optional<fs::path> asset_path_from(std::string_view name, const std::optional<fs::path>& program_dir)
{
    std::vector<fs::path> roots;
    for (const char* var : { "ZUB_ASSET_ROOT", "ZUB_PIECE_ASSET_ROOT" })
        if (auto root = env_root(var))
            roots.push_back(*root);
    if (program_dir)
        for (const char* rel : { "../Resources/assets", "Resources/assets", "assets" })
            roots.push_back(*program_dir / rel);
    for (const fs::path& root : roots) {
        fs::path candidate = root / name;
        if (path_exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<fs::path> asset_path(std::string_view name) { return asset_path_from(name, executable_dir()); }

AssetBytes AssetBytes::from_vector(std::vector<uint8_t> bytes)
{
    auto owner = std::make_unique<Buffer>(std::move(bytes));
    const uint8_t* data = owner->bytes().data();
    size_t size = owner->bytes().size();
    return AssetBytes(std::move(owner), data, size);
}

size_t AssetBytes::read_at(uint64_t offset, std::span<uint8_t> buffer) const
{
    if (offset >= m_size)
        return 0;
    size_t n = std::min<size_t>(m_size - offset, buffer.size());
    if (n)
        std::memcpy(buffer.data(), m_data + offset, n);
    return n;
}

std::vector<uint8_t> AssetBytes::to_vec() const { return std::vector<uint8_t>(m_data, m_data + m_size); }

std::optional<AssetBytes> open_asset_file(std::string_view name)
{
    auto path = asset_path(name);
    if (!path)
        return std::nullopt;
    int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A directory passes asset_path but has no content to map.
        ::close(fd);
        return std::nullopt;
    }
    size_t size = static_cast<size_t>(st.st_size);
    if (size == 0) {
        ::close(fd);
        return AssetBytes(std::make_unique<Mapping>(nullptr, 0), nullptr, 0);
    }
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (at == MAP_FAILED)
        return std::nullopt;
    return AssetBytes(std::make_unique<Mapping>(at, size), static_cast<const uint8_t*>(at), size);
}

zub::Result<void, AssetLoader> set_asset_loader(AssetLoader loader)
{
    std::lock_guard lock(g_loader_install);
    if (g_loader.load(std::memory_order_acquire) != nullptr)
        return zub::Err { loader };
    g_loader.store(loader, std::memory_order_release);
    return {};
}

std::optional<AssetBytes> load_asset(std::string_view name)
{
    if (AssetLoader loader = g_loader.load(std::memory_order_acquire))
        return loader(name);
    return open_asset_file(name);
}

}

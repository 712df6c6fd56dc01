#pragma once

#include <zub/process/identity.hpp>
#include <zub/reactive/result.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// Lookup of images and data files shipped next to the program. Nothing is cached: every call
// reads the environment and the file system afresh.
namespace zub::spec {

namespace fs = std::filesystem;

using zub::process::executable_dir;

// The first regular file for an image name under ZUB_IMAGE_ROOT, ZUB_VECTOR_RASTER_ROOT,
// ZUB_ASSET_ROOT and the image folders beside the program; names without an extension are also
// probed with png, jpg, jpeg, gif, bmp, webp, pdf and svg, and a "__light" or "__bold" weight
// variant falls back to the plain name.
std::optional<fs::path> resource_path(std::string_view name);
// The same with the program's directory given (none leaves the relative roots out).
std::optional<fs::path> resource_path_from(std::string_view name, const std::optional<fs::path>& program_dir);

// The first existing path (directories count) for a data file name under ZUB_ASSET_ROOT,
// ZUB_PIECE_ASSET_ROOT and the asset folders beside the program.
std::optional<fs::path> asset_path(std::string_view name);
std::optional<fs::path> asset_path_from(std::string_view name, const std::optional<fs::path>& program_dir);

// The read-only content of one asset; its owner keeps the storage (a mapping, a buffer) alive.
class AssetBytes {
public:
    struct Owner {
        virtual ~Owner() = default;
    };

    AssetBytes(std::unique_ptr<Owner> owner, const uint8_t* data, size_t size)
        : m_owner(std::move(owner))
        , m_data(data)
        , m_size(size)
    {
    }
    // An asset held in an owned buffer.
    static AssetBytes from_vector(std::vector<uint8_t> bytes);

    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    std::span<const uint8_t> bytes() const { return { m_data, m_size }; }

    // Copies up to buffer.size() bytes from `offset`; 0 at or past the end.
    size_t read_at(uint64_t offset, std::span<uint8_t> buffer) const;
    std::vector<uint8_t> to_vec() const;

private:
    std::unique_ptr<Owner> m_owner;
    const uint8_t* m_data { nullptr };
    size_t m_size { 0 };
};

using AssetLoader = std::optional<AssetBytes> (*)(std::string_view name);

// asset_path, then a read-only shared mapping of the file (an empty file gives empty bytes).
std::optional<AssetBytes> open_asset_file(std::string_view name);

// Installs the process's one loader; a second call hands its loader back as the error.
zub::Result<void, AssetLoader> set_asset_loader(AssetLoader loader);

// The installed loader's answer, or open_asset_file when none was installed.
std::optional<AssetBytes> load_asset(std::string_view name);

// Whether a name's last path component has an extension (a "." that is not its first character).
bool has_extension(std::string_view name);

}

#include <zub/persistence/driver.hpp>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <zub/process/identity.hpp>

namespace zub::persistence {

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    if (this != &other) {
        wipe();
        m_bytes = std::move(other.m_bytes);
    }
    return *this;
}

SecretBytes::~SecretBytes() { wipe(); }

void SecretBytes::wipe()
{
    if (!m_bytes.empty())
        explicit_bzero(m_bytes.data(), m_bytes.size());
}

DatabaseConfig DatabaseConfig::in_memory() { return DatabaseConfig {}; }

DatabaseConfig DatabaseConfig::at_path(std::string path)
{
    DatabaseConfig config;
    config.path = std::move(path);
    return config;
}

DbResult<std::filesystem::path> data_dir_for_app()
{
    if (std::optional<std::filesystem::path> dir = process::data_dir())
        return *dir;
    return fail(ErrorKind::Unsupported, "no per-app data directory on this target");
}

DbResult<DatabaseConfig> DatabaseConfig::app_data(std::string_view file_name)
{
    if (file_name.empty() || file_name.find('/') != std::string_view::npos
        || file_name.find('\\') != std::string_view::npos || file_name.find("..") != std::string_view::npos)
        return fail(ErrorKind::Unsupported,
            "app_data takes a file name, not a path: " + quoted_debug_text(file_name));
    DbResult<std::filesystem::path> dir = data_dir_for_app();
    if (!dir)
        return zub::Err { dir.error() };
    std::error_code error;
    std::filesystem::create_directories(*dir, error);
    if (error)
        return fail(ErrorKind::Driver, "creating " + dir->string() + ": " + error.message());
    return at_path((*dir / std::string(file_name)).string());
}

}

#include <vitrello/picture_fixtures.hpp>
#include <vitrello/services.hpp>

#include <cstdlib>
#include <mutex>

#include <zub/spec/resource.hpp>

namespace vitrello {

using zub::http::HttpError;
using zub::http::PreparedRequest;
using zub::http::SimulatedResponse;

namespace {

    bool name_character(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '_' || c == '-';
    }

    std::optional<std::vector<uint8_t>> read_application_asset(std::string_view path)
    {
        std::optional<zub::spec::AssetBytes> bytes = zub::spec::load_asset(path);
        if (!bytes)
            return std::nullopt;
        return bytes->to_vec();
    }

}

bool fixtures_enabled()
{
    const char* value = std::getenv("VITRELLO_FIXTURES");
    if (!value)
        return false;
    std::string_view text(value);
    constexpr std::string_view SPACE = " \t\n\r\f\v";
    size_t first = text.find_first_not_of(SPACE);
    if (first == std::string_view::npos)
        return false;
    text = text.substr(first, text.find_last_not_of(SPACE) - first + 1);
    std::string lower;
    for (char c : text)
        lower.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    return lower != "0" && lower != "no" && lower != "off" && lower != "false";
}

std::optional<std::string> picture_name(std::string_view url)
{
    if (!url.starts_with(PICTURE_IMAGE_BASE))
        return std::nullopt;
    std::string_view rest = url.substr(PICTURE_IMAGE_BASE.size());
    std::string_view name = rest.substr(0, rest.find('/'));
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    for (char c : name)
        if (!name_character(c))
            return std::nullopt;
    return std::string(name);
}

SimulatedResponse picture_response(std::string_view url, std::string_view folder, const AssetReader& read)
{
    std::optional<std::string> name = picture_name(url);
    if (!name)
        return SimulatedResponse::make(404, "");
    std::string path = std::string(folder) + "/" + *name + ".jpg";
    std::optional<std::vector<uint8_t>> bytes = read(path);
    if (!bytes)
        return SimulatedResponse::make(404, "");
    std::string_view body(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return SimulatedResponse::make(200, body).header("Content-Type", "image/jpeg");
}

void add_picture_route(zub::http::NetworkSimulation& simulation, std::string folder, AssetReader read)
{
    simulation.route(
        [](std::string_view method, std::string_view url) {
            return method == "GET" && url.starts_with(PICTURE_IMAGE_BASE);
        },
        [folder = std::move(folder), read = std::move(read)](
            PreparedRequest request) -> zub::Result<SimulatedResponse, HttpError> {
            return picture_response(request.url, folder, read);
        });
}

bool install_picture_fixtures()
{
    if (!fixtures_enabled())
        return false;
    static std::once_flag once;
    std::call_once(once, [] {
        add_picture_route(
            *network_simulation_slot().get(), std::string(PICTURE_FOLDER), read_application_asset);
    });
    return true;
}

}

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zub/http/simulation.hpp>

// Fixture mode: requests for the remote picture service's images are answered inside the process
// from the sample pictures shipped with the application, so the picture pages work offline and
// the same way on every run.
namespace vitrello {

// The picture service's image prefix; the text after it up to the next "/" names the picture.
inline constexpr std::string_view PICTURE_IMAGE_BASE = "https://images-assets.nasa.gov/image/";
// The asset folder of the sample pictures, one "{name}.jpg" per picture.
inline constexpr std::string_view PICTURE_FOLDER = "nasa/pictures";

// Whether VITRELLO_FIXTURES asks for fixture mode: set, and once trimmed and lower-cased neither
// empty nor "0", "no", "off" or "false".
bool fixtures_enabled();

// The picture a URL of the image prefix names, when it may become an asset file name: letters,
// digits, ".", "_" and "-" only, and not "." or "..". Anything else (a "%" escape among them) is
// refused before any file is looked at.
std::optional<std::string> picture_name(std::string_view url);

// Reads an asset by its relative path; none when there is no such asset.
using AssetReader = std::function<std::optional<std::vector<uint8_t>>(std::string_view path)>;

// The answer to a picture request: 200 "image/jpeg" with the asset "{folder}/{name}.jpg" cut into
// chunks, or 404 with nothing when the URL names no acceptable picture or the asset is missing.
zub::http::SimulatedResponse picture_response(
    std::string_view url, std::string_view folder, const AssetReader& read);

// Adds the route that answers GETs of the image prefix from `folder` through `read`.
void add_picture_route(zub::http::NetworkSimulation& simulation, std::string folder, AssetReader read);

// At start: in fixture mode, adds the picture route over the application's assets to the process's
// simulation, once; answers whether the route is there.
bool install_picture_fixtures();

}

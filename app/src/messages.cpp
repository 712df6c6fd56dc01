#include <vitrello/messages.hpp>

namespace vitrello::msg {

namespace {

    LocalizedString key(std::string_view name) { return LocalizedString(name); }

}

LocalizedString net_totals(std::string active, std::string failed, std::string received, std::string sent)
{
    return key("net_totals")
        .arg("active", std::move(active))
        .arg("failed", std::move(failed))
        .arg("received", std::move(received))
        .arg("sent", std::move(sent));
}

LocalizedString net_average(std::string download, std::string upload)
{
    return key("net_average").arg("download", std::move(download)).arg("upload", std::move(upload));
}

LocalizedString map_readout(int64_t bearing, std::string lat, std::string lng, std::string reason,
    std::string_view status, std::string zoom)
{
    return key("map_readout")
        .arg("bearing", bearing)
        .arg("lat", std::move(lat))
        .arg("lng", std::move(lng))
        .arg("reason", std::move(reason))
        .arg("status", std::string(status))
        .arg("zoom", std::move(zoom));
}

LocalizedString map_tap_marker(std::string_view sight)
{
    return key("map_tap_marker").arg("sight", std::string(sight));
}

LocalizedString map_tap_feature(std::string layer, std::string name)
{
    return key("map_tap_feature").arg("layer", std::move(layer)).arg("name", std::move(name));
}

LocalizedString images_pixels(std::string height, std::string width)
{
    return key("images_pixels").arg("height", std::move(height)).arg("width", std::move(width));
}

LocalizedString signin_tokens(std::string refresh, std::string scope, std::string secs)
{
    return key("signin_tokens")
        .arg("refresh", std::move(refresh))
        .arg("scope", std::move(scope))
        .arg("secs", std::move(secs));
}

LocalizedString signin_signed_in(std::string email, std::string name, std::string sub)
{
    return key("signin_signed_in")
        .arg("email", std::move(email))
        .arg("name", std::move(name))
        .arg("sub", std::move(sub));
}

LocalizedString text_scale_of(std::string scale, std::string style)
{
    return key("text_scale_of").arg("scale", std::move(scale)).arg("style", std::move(style));
}

LocalizedString sensor_reading(std::string unit, std::string x, std::string y, std::string z)
{
    return key("sensor_reading")
        .arg("unit", std::move(unit))
        .arg("x", std::move(x))
        .arg("y", std::move(y))
        .arg("z", std::move(z));
}

LocalizedString sensor_reading(std::string unit, std::string_view x, std::string_view y, std::string_view z)
{
    return sensor_reading(std::move(unit), std::string(x), std::string(y), std::string(z));
}

LocalizedString battery_reading(std::string percent, std::string state)
{
    return key("battery_reading").arg("percent", std::move(percent)).arg("state", std::move(state));
}

LocalizedString deviceinfo_system(std::string name, std::string version)
{
    return key("deviceinfo_system").arg("name", std::move(name)).arg("version", std::move(version));
}

LocalizedString tree_move(int64_t index, std::string name, std::string parent)
{
    return key("tree_move").arg("index", index).arg("name", std::move(name)).arg("parent", std::move(parent));
}

LocalizedString tree_move_append(std::string name, std::string parent)
{
    return key("tree_move_append").arg("name", std::move(name)).arg("parent", std::move(parent));
}

LocalizedString camera_photo_size(int64_t height, std::string name, int64_t width)
{
    return key("camera_photo_size").arg("height", height).arg("name", std::move(name)).arg("width", width);
}

LocalizedString textareas_inspector(int64_t end, std::string marks, std::string scale, int64_t start)
{
    return key("textareas_inspector")
        .arg("end", end)
        .arg("marks", std::move(marks))
        .arg("scale", std::move(scale))
        .arg("start", start);
}

LocalizedString physics_gravity_named(std::string body, std::string value)
{
    return key("physics_gravity_named").arg("body", std::move(body)).arg("value", std::move(value));
}

LocalizedString canvas_interaction_readout(std::string hover, std::string tap, int64_t trail)
{
    return key("canvas_interaction_readout")
        .arg("hover", std::move(hover))
        .arg("tap", std::move(tap))
        .arg("trail", trail);
}

LocalizedString frame_fps(std::string avg, std::string max, std::string min)
{
    return key("frame_fps").arg("avg", std::move(avg)).arg("max", std::move(max)).arg("min", std::move(min));
}

LocalizedString net_error(std::string error) { return key("net_error").arg("error", std::move(error)); }

}

#include <zub/core/navigation/route.hpp>

#include <zub/process/utf8.hpp>

#include "text/text_scan.hpp"

namespace zub::core {

using zub::process::utf8::hex_digit_value;

namespace {

    // Calls `piece` for every non-empty piece of `text` between separators.
    template <class F> void for_each_piece(std::string_view text, char separator, F&& piece)
    {
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find(separator, start);
            if (end == std::string_view::npos)
                end = text.size();
            if (end > start)
                piece(text.substr(start, end - start));
            start = end + 1;
        }
    }

}

std::string decode_route_component(std::string_view raw)
{
    if (raw.find('%') == std::string_view::npos)
        return process::utf8::decode_lossy(raw);
    std::string bytes;
    bytes.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size()) {
            int high = hex_digit_value(raw[i + 1]);
            int low = hex_digit_value(raw[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(raw[i]);
    }
    return process::utf8::decode_lossy(bytes);
}

std::string encode_route_component(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '%':
            out += "%25";
            break;
        case '&':
            out += "%26";
            break;
        case '/':
            out += "%2F";
            break;
        case '=':
            out += "%3D";
            break;
        case '?':
            out += "%3F";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

ParsedRoute parse_route(std::string_view text)
{
    ParsedRoute route;
    size_t question = text.find('?');
    std::string_view path = text.substr(0, question);
    std::string_view query
        = question == std::string_view::npos ? std::string_view {} : text.substr(question + 1);
    for_each_piece(
        path, '/', [&](std::string_view piece) { route.segments.push_back(decode_route_component(piece)); });
    for_each_piece(query, '&', [&](std::string_view piece) {
        size_t equals = piece.find('=');
        if (equals == std::string_view::npos)
            route.query.emplace_back(decode_route_component(piece), std::string {});
        else
            route.query.emplace_back(decode_route_component(piece.substr(0, equals)),
                decode_route_component(piece.substr(equals + 1)));
    });
    return route;
}

std::string format_route(const std::vector<std::string>& segments, const QueryPairs& query)
{
    std::string out;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0)
            out.push_back('/');
        out += encode_route_component(segments[i]);
    }
    if (!query.empty()) {
        out.push_back('?');
        for (size_t i = 0; i < query.size(); ++i) {
            if (i > 0)
                out.push_back('&');
            out += encode_route_component(query[i].first);
            out.push_back('=');
            out += encode_route_component(query[i].second);
        }
    }
    return out;
}

}

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <zub/pieces/piece.hpp>
#include <zub/pieces/value_source.hpp>
#include <zub/spec/color.hpp>
#include <zub/spec/node_props.hpp>

// The picture pieces: an image from a source that may change, and a named vector symbol in one of
// three weights with an optional tint. Both build one "zub.image" node that the backend shows as a
// native picture, and follow their sources through bindings.
namespace zub::pieces {

// Whether two sources show the same thing: the same named text, the same image handle, the same
// block of encoded bytes or the same recorded drawing at the same size and scale (identity, not
// content).
bool same_image_source(const zub::spec::ImageSource& a, const zub::spec::ImageSource& b);

class Image final : public Piece {
public:
    explicit Image(ValueSource<zub::spec::ImageSource> source)
        : m_source(std::move(source))
    {
    }

    // Width over height: the node keeps this shape in whatever space it is offered.
    Image&& aspect_ratio(double ratio) &&;
    // 0 contain, 1 cover, 2 fill.
    Image&& fit(uint8_t fit) &&;

    NodeId build(NodeId parent) override;

private:
    ValueSource<zub::spec::ImageSource> m_source;
    std::optional<double> m_aspect;
    uint8_t m_fit { 0 };
    bool m_built { false };
};

inline Image image(ValueSource<zub::spec::ImageSource> source) { return Image(std::move(source)); }

enum class SymbolWeight : uint8_t { Light = 0, Regular = 1, Bold = 2 };

// The node's name of a symbol in a weight: "{name}__light", the name itself, or "{name}__bold".
std::string weighted_symbol_name(const std::string& name, SymbolWeight weight);

class SymbolImage final : public Piece {
public:
    explicit SymbolImage(ValueSource<std::string> name)
        : m_name(std::move(name))
    {
    }

    SymbolImage&& weight(SymbolWeight weight) &&;
    // Without a tint the symbol takes the style's foreground colour and follows it.
    SymbolImage&& tint(ValueSource<zub::spec::Color> tint) &&;

    NodeId build(NodeId parent) override;

private:
    ValueSource<std::string> m_name;
    SymbolWeight m_weight { SymbolWeight::Regular };
    std::optional<ValueSource<zub::spec::Color>> m_tint;
    bool m_built { false };
};

inline SymbolImage symbol_image(ValueSource<std::string> name) { return SymbolImage(std::move(name)); }

}

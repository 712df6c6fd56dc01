#include <vitrello/pages/ordered_pair.hpp>

namespace vitrello::pages::keyboard {

U64Pair OrderedPairReader::operator()() const
{
    auto [first, second] = pair.get_untracked();
    if (second < first)
        return { second, first };
    return { first, second };
}

}

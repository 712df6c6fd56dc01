#include <zub/localization/collation.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

#include <unicode/coll.h>
#include <unicode/stringpiece.h>

#include <zub/reactive/panic.hpp>

#include "formatter_memory.hpp"

namespace zub::localization {

namespace {

    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view> {}(text); }
    };

    // Locale text → its collator, or none when the text names no locale ICU can collate for.
    struct CollatorCache {
        std::unordered_map<std::string, std::unique_ptr<icu::Collator>, TextHash, std::equal_to<>> collators;
        uint64_t creations { 0 };
        bool borrowed { false };
    };

    CollatorCache& collator_cache()
    {
        thread_local CollatorCache cache;
        return cache;
    }

    class CacheBorrow {
    public:
        explicit CacheBorrow(CollatorCache& cache)
            : m_cache(cache)
        {
            if (cache.borrowed)
                zub::panic("already borrowed");
            cache.borrowed = true;
        }
        ~CacheBorrow() { m_cache.borrowed = false; }
        CacheBorrow(const CacheBorrow&) = delete;
        CacheBorrow& operator=(const CacheBorrow&) = delete;

    private:
        CollatorCache& m_cache;
    };

    std::unique_ptr<icu::Collator> create_collator(std::string_view locale)
    {
        std::optional<icu::Locale> parsed = parse_locale(locale);
        if (!parsed)
            return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(*parsed, status));
        if (U_FAILURE(status) || !collator)
            return nullptr;
        collator->setStrength(icu::Collator::TERTIARY);
        return collator;
    }

    icu::StringPiece piece_of(const std::string& text)
    {
        return icu::StringPiece(text.data(), static_cast<int32_t>(text.size()));
    }

}

void sort_by_locale(std::string_view locale, std::vector<std::string>& texts)
{
    CollatorCache& cache = collator_cache();
    CacheBorrow borrow(cache);
    auto found = cache.collators.find(locale);
    if (found == cache.collators.end()) {
        ++cache.creations;
        found = cache.collators.emplace(std::string(locale), create_collator(locale)).first;
    }
    if (texts.size() < 2)
        return;
    icu::Collator* collator = found->second.get();
    if (!collator) {
        std::sort(texts.begin(), texts.end());
        return;
    }
    std::stable_sort(texts.begin(), texts.end(), [collator](const std::string& a, const std::string& b) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult order = collator->compareUTF8(piece_of(a), piece_of(b), status);
        return U_SUCCESS(status) ? order == UCOL_LESS : a < b;
    });
}

uint64_t collator_creations() { return collator_cache().creations; }

}

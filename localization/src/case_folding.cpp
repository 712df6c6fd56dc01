#include <zub/localization/case_folding.hpp>

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/ucasemap.h>
#include <unicode/utext.h>

namespace zub::localization {

namespace {

    using Utf8CaseMapping = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

    // Runs one of ICU's UTF-8 case mappings over the text, growing the output until it fits; the
    // text comes back unchanged when ICU fails.
    std::string map_case(uint32_t options, Utf8CaseMapping mapping, std::string_view text)
    {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* map = ucasemap_open("", options, &status);
        if (U_FAILURE(status))
            return std::string(text);
        std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> owner(map, ucasemap_close);
        std::string out(text.size() + 16, '\0');
        while (true) {
            status = U_ZERO_ERROR;
            int32_t length = mapping(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                static_cast<int32_t>(text.size()), &status);
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                out.resize(static_cast<size_t>(length));
                continue;
            }
            if (U_FAILURE(status))
                return std::string(text);
            out.resize(static_cast<size_t>(length));
            return out;
        }
    }

}

std::string case_map_for_locale(std::string_view tag, std::string_view text)
{
    std::string_view first = tag.substr(0, tag.find_first_of("-_"));
    bool turkic = first == "tr" || first == "az";
    uint32_t options = turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    return map_case(options, &ucasemap_utf8FoldCase, text);
}

std::string to_lower_case(std::string_view text)
{
    return map_case(U_FOLD_CASE_DEFAULT, &ucasemap_utf8ToLower, text);
}

std::vector<size_t> word_starts(std::string_view text)
{
    std::vector<size_t> starts { 0 };
    if (text.empty())
        return starts;
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status))
        return starts;
    std::unique_ptr<UText, decltype(&utext_close)> text_owner(utext, utext_close);
    std::unique_ptr<icu::BreakIterator> words(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !words)
        return starts;
    words->setText(utext, status);
    if (U_FAILURE(status))
        return starts;
    // Native indexes of a UTF-8 UText are byte offsets.
    int32_t start = words->first();
    for (int32_t end = words->next(); end != icu::BreakIterator::DONE; start = end, end = words->next()) {
        if (words->getRuleStatus() != UBRK_WORD_NONE && start > 0)
            starts.push_back(static_cast<size_t>(start));
    }
    return starts;
}

}

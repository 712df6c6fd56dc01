#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include <vitrello/page_closures.hpp>
#include <vitrello/thread_slot.hpp>
#include <zub/http/client.hpp>
#include <zub/localization/localized_string.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/spec/color.hpp>

// The state the application's pages share on the UI thread, each in a slot of its own made on
// first use (thread_slot.hpp).
namespace vitrello {

// The application context's random generator: seeded on its first draw from the clock, then one
// 64-bit xorshift step per draw. Answers a fraction in [0, 1).
double next_random();
// The generator's state word (0 until the first draw).
uint64_t random_state();

// The destination a build belongs to, while a builder builds a destination's piece inside another
// one (the tabs page, the physics and about pages): its route key, its title and its group's title
// messages and the group's accent, which cards and headers built meanwhile take.
struct PageContext {
    std::string key;
    zub::localization::LocalizedString title;
    zub::localization::LocalizedString group_title;
    zub::spec::Rgba accent;
};

// The cards' badge colour outside every page context: 47, 111, 222, opaque.
inline constexpr zub::spec::Rgba DEFAULT_ACCENT { 47.0 / 255.0, 111.0 / 255.0, 222.0 / 255.0, 1.0 };

// A copy of the page context in force, none outside every with_page_context.
std::optional<PageContext> page_context();
// Puts the context in force (none clears it) and answers the one it replaces.
std::optional<PageContext> replace_page_context(std::optional<PageContext> context);
// The accent of the context in force, else DEFAULT_ACCENT.
zub::spec::Rgba card_accent();
// Runs `build` with the context in force and puts the previous one back afterwards, also when
// `build` fails, so a contained failure leaves no stale context behind; answers what `build`
// answers.
template <class F> decltype(auto) with_page_context(PageContext context, F&& build)
{
    struct Restore {
        std::optional<PageContext> previous;
        ~Restore() { replace_page_context(std::move(previous)); }
    } restore { replace_page_context(std::move(context)) };
    return std::forward<F>(build)();
}

// Shared records the pages find by a name or by an id, one table per record type and thread.
// The records are shared with other threads by their owners; the tables are the UI thread's.
template <class Key, class Record> class SharedRecords {
public:
    // The record under the key, shared; none when there is none (nothing changes then).
    std::shared_ptr<Record> find(const Key& key) const
    {
        auto found = m_records.find(key);
        return found == m_records.end() ? nullptr : found->second;
    }
    // Stores the record under the key, replacing the one there.
    void insert(Key key, std::shared_ptr<Record> record) { m_records[std::move(key)] = std::move(record); }
    size_t size() const { return m_records.size(); }

private:
    std::unordered_map<Key, std::shared_ptr<Record>> m_records;
};

namespace detail {
    template <class Key, class Record> struct SharedRecordsSlot {
        using Value = SharedRecords<Key, Record>;
        static constexpr const char* NAME = "shared records";
        static Value make() { return {}; }
    };
}

// The records of one type by name (the pager page's models) and by id (the feeds page's).
template <class Record> SharedRecords<std::string, Record>& models_by_name()
{
    return thread_slot<detail::SharedRecordsSlot<std::string, Record>>();
}
template <class Record> SharedRecords<uint64_t, Record>& records_by_id()
{
    return thread_slot<detail::SharedRecordsSlot<uint64_t, Record>>();
}

// The pages' selections, signals of the root scope made on the thread's first use, so that a
// choice survives leaving and re-entering its page: the charts page's example (0 at first) and
// the animation player's (8 at first).
zub::reactive::Signal<uint8_t> charts_selection();
zub::reactive::Signal<uint8_t> animation_selection();
// The web view page's embedded tab: what it shows of its last navigation, nothing at first, in a
// signal of the root scope made on the thread's first use.
zub::reactive::Signal<pages::webview::EmbeddedStatus> embedded_web_status();

// The images page's one HTTP client per thread, which every picture request goes through.
const zub::http::Client& images_client();

}

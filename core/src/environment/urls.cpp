#include <zub/core/environment/urls.hpp>

#include <algorithm>
#include <deque>
#include <mutex>

#include <zub/core/automation/conformance.hpp>
#include <zub/core/navigation/deep_link.hpp>
#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/core/tree/tree_access.hpp>
#include <zub/reactive/host.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::core {

namespace {

    template <class T> struct LockedQueue {
        std::mutex mutex;
        std::deque<T> items;
        void push(T item)
        {
            std::lock_guard lock(mutex);
            items.push_back(std::move(item));
        }
        std::optional<T> take()
        {
            std::lock_guard lock(mutex);
            if (items.empty())
                return std::nullopt;
            T item = std::move(items.front());
            items.pop_front();
            return item;
        }
        size_t size()
        {
            std::lock_guard lock(mutex);
            return items.size();
        }
    };

    LockedQueue<std::string>& url_queue()
    {
        static auto* queue = new LockedQueue<std::string>();
        return *queue;
    }

    LockedQueue<std::string>& shared_text_queue()
    {
        static auto* queue = new LockedQueue<std::string>();
        return *queue;
    }

    // Handlers are shared so that a drain's copy keeps them alive and removal goes by identity.
    struct Handlers {
        BorrowCell<std::vector<std::shared_ptr<const UrlHandler>>> url;
        BorrowCell<std::vector<std::shared_ptr<const SharedTextHandler>>> shared_text;
        BorrowCell<std::shared_ptr<const DocumentsHandler>> documents;
    };

    Handlers& handlers()
    {
        thread_local Handlers per_thread;
        return per_thread;
    }

    std::mutex& scheme_mutex()
    {
        static auto* mutex = new std::mutex();
        return *mutex;
    }
    std::string& application_scheme()
    {
        static auto* scheme = new std::string();
        return *scheme;
    }

    template <class F> void post_if_possible(F drain)
    {
        if (reactive::main_poster_installed())
            reactive::post_to_main(std::move(drain));
    }

    template <class T>
    void remove_on_cleanup(
        BorrowCell<std::vector<std::shared_ptr<const T>>>& cell, std::shared_ptr<const T> handler)
    {
        std::weak_ptr<const T> weak = handler;
        reactive::Scope::on_cleanup(reactive::current_scope(), [&cell, weak] {
            std::shared_ptr<const T> gone = weak.lock();
            if (!gone)
                return;
            auto list = cell.borrow_mut();
            auto at = std::find(list->begin(), list->end(), gone);
            if (at != list->end())
                list->erase(at);
        });
    }

    bool ascii_equal_ignoring_case(std::string_view a, std::string_view b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
            return lower(x) == lower(y);
        });
    }

    bool scheme_char(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+'
            || c == '-' || c == '.';
    }

}

bool is_url_entry(std::string_view entry)
{
    size_t colon = entry.find(':');
    if (colon == std::string_view::npos || colon < 2)
        return false;
    if (!std::all_of(entry.begin(), entry.begin() + ptrdiff_t(colon), scheme_char))
        return false;
    return !entry.starts_with("file:");
}

void post_open_url(std::string_view url)
{
    if (url.empty())
        return;
    url_queue().push(std::string(url));
    post_if_possible([] { drain_pending_urls(); });
}

void on_open_url(UrlHandler handler)
{
    auto shared = std::make_shared<const UrlHandler>(std::move(handler));
    handlers().url.borrow_mut()->push_back(shared);
    remove_on_cleanup(handlers().url, shared);
    post_if_possible([] { drain_pending_urls(); });
}

void on_share_received(SharedTextHandler handler)
{
    auto shared = std::make_shared<const SharedTextHandler>(std::move(handler));
    handlers().shared_text.borrow_mut()->push_back(shared);
    remove_on_cleanup(handlers().shared_text, shared);
    post_if_possible([] { drain_shared_texts(); });
}

void post_shared_text(std::string_view text)
{
    shared_text_queue().push(std::string(text));
    post_if_possible([] { drain_shared_texts(); });
}

void drain_pending_urls()
{
    while (std::optional<std::string> url = url_queue().take()) {
        std::vector<std::shared_ptr<const UrlHandler>> current = *handlers().url.borrow();
        bool handled = false;
        for (const auto& handler : current) {
            if ((*handler)(*url)) {
                handled = true;
                break;
            }
        }
        if (handled)
            continue;
        size_t separator = url->find("://");
        deliver_deep_link(separator == std::string::npos ? *url : url->substr(separator + 3));
    }
}

void drain_shared_texts()
{
    for (;;) {
        std::shared_ptr<const SharedTextHandler> handler;
        {
            auto list = handlers().shared_text.borrow();
            if (list->empty())
                return;
            handler = list->back();
        }
        std::optional<std::string> text = shared_text_queue().take();
        if (!text)
            return;
        (*handler)(*text);
    }
}

size_t pending_url_count() { return url_queue().size(); }

bool desktop_may_open(std::string_view url)
{
    size_t colon = url.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string_view scheme = url.substr(0, colon);
    for (std::string_view allowed : { "http", "https", "mailto" })
        if (ascii_equal_ignoring_case(scheme, allowed))
            return true;
    std::lock_guard lock(scheme_mutex());
    return !application_scheme().empty() && ascii_equal_ignoring_case(scheme, application_scheme());
}

void set_application_url_scheme(std::string scheme)
{
    std::lock_guard lock(scheme_mutex());
    application_scheme() = std::move(scheme);
}

bool open_url(std::string_view url)
{
    if (record_open_url(url))
        return true;
    if (!desktop_may_open(url)) {
        size_t colon = url.find(':');
        log::warn("zub_core",
            "refused to open a link with the scheme \"{}\": only http, https, mailto and the "
            "application's own links are opened",
            colon == std::string_view::npos ? std::string_view {} : url.substr(0, colon));
        return false;
    }
    return with_tree([&](NativeTree& tree) { return tree.open_url(url); });
}

}

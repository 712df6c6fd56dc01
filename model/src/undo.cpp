#include <zub/model/undo.hpp>

#include <algorithm>

#include <zub/model/runtime.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::model {

std::string humanize_label(std::string_view label)
{
    std::string text(label);
    std::replace(text.begin(), text.end(), '-', ' ');
    std::replace(text.begin(), text.end(), '_', ' ');
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = char(text[0] - 'a' + 'A');
    return text;
}

std::shared_ptr<UndoStack> UndoStack::install(uint64_t capacity)
{
    auto history = std::make_shared<UndoStack>(Private {}, std::max<uint64_t>(capacity, 1));
    add_installed_history();
    std::weak_ptr<UndoStack> weak = history;
    uint64_t id = next_listener_id();
    add_change_listener_with_id(id, [weak](const ChangeRecord& record) {
        if (std::shared_ptr<UndoStack> live = weak.lock())
            live->record_change(record);
    });
    history->m_listener_id = id;
    // Hooks are never removed; once the history is gone this one finds nothing to do.
    reactive::add_turn_end_hook([weak] {
        if (std::shared_ptr<UndoStack> live = weak.lock(); live && live->m_group_depth == 0)
            live->push();
    });
    return history;
}

UndoStack::UndoStack(Private, uint64_t capacity)
    : m_capacity(capacity)
    , m_formatter(std::make_shared<const std::function<std::string(std::string_view)>>(&humanize_label))
{
    // The signals live in a detached scope of their own that is never disposed.
    reactive::ScopeKey scope = reactive::Scope::new_root();
    m_can_undo = reactive::Signal<bool>::create_in(false, scope);
    m_can_redo = reactive::Signal<bool>::create_in(false, scope);
    m_undo_label = reactive::Signal<std::string>::create_in(std::string(), scope);
    m_redo_label = reactive::Signal<std::string>::create_in(std::string(), scope);
}

UndoStack::~UndoStack()
{
    if (m_listener_id)
        remove_change_listener(*m_listener_id);
    remove_installed_history();
}

void UndoStack::record_change(const ChangeRecord& record)
{
    if (m_applying != 0 || record.transaction_label)
        return;
    if (record.path.empty())
        return;
    {
        auto handlers = m_handlers.borrow();
        if (handlers->find(record.path[0]) == handlers->end())
            return;
    }
    if (record.path.size() == 1) {
        clear(); // the whole collection changed: nothing recorded can be replayed any more
        return;
    }
    if (record.path[1] == Key::all_ones())
        return;
    bool keep = record.kind != ChangeKind::Updated || record.path.size() == 2 || record.before.has_value();
    if (!keep)
        return;
    ChangeRecord copy;
    copy.path = record.path;
    copy.label = record.label;
    copy.before = record.before;
    copy.after = record.after;
    copy.kind = record.kind;
    m_pending.borrow_mut()->push_back(std::move(copy));
}

void UndoStack::push()
{
    std::vector<ChangeRecord> changes = m_pending.take();
    if (changes.empty())
        return;
    StaticText label = m_group_label ? *std::exchange(m_group_label, std::nullopt) : changes.front().label;
    std::deque<UndoEntry> dropped;
    {
        auto queue = m_undo.borrow_mut();
        queue->push_back(UndoEntry { std::move(changes), label });
        while (queue->size() > m_capacity) {
            dropped.push_back(std::move(queue->front()));
            queue->pop_front();
        }
    }
    std::vector<UndoEntry> undone = m_redo.take();
    publish_state();
    // `dropped` and `undone` are released here, after every borrow ended.
}

std::shared_ptr<UndoStack> UndoStack::begin(StaticText label)
{
    if (m_group_depth == 0) {
        push(); // what came before the group is an entry of its own
        m_group_label = label;
    }
    m_group_depth += 1;
    return shared_from_this();
}

void UndoStack::end()
{
    if (m_group_depth > 0)
        m_group_depth -= 1;
    if (m_group_depth == 0) {
        push();
        m_group_label.reset();
    }
}

namespace {

    // Replays under a transaction label with the history marked as applying; both are put back
    // also when a handler fails.
    class ReplayScope {
    public:
        ReplayScope(uint8_t& applying, uint8_t mode, StaticText label)
            : m_applying(applying)
            , m_label(label)
        {
            m_applying = mode;
        }
        ~ReplayScope() { m_applying = 0; }
        ReplayScope(const ReplayScope&) = delete;
        ReplayScope& operator=(const ReplayScope&) = delete;

    private:
        uint8_t& m_applying;
        TransactionLabelScope m_label;
    };

}

bool UndoStack::undo()
{
    if (m_group_depth != 0)
        return false;
    push(); // what was recorded in this turn becomes the newest entry first
    std::optional<UndoEntry> entry;
    {
        auto queue = m_undo.borrow_mut();
        if (queue->empty())
            return false;
        entry = std::move(queue->back());
        queue->pop_back();
    }
    try {
        ReplayScope replay(m_applying, 1, "undo");
        reactive::batch([&] { apply_entry(*entry, false); });
    } catch (...) {
        publish_state(); // the entry is gone; the signals say what is left
        throw;
    }
    m_redo.borrow_mut()->push_back(std::move(*entry));
    publish_state();
    return true;
}

bool UndoStack::redo()
{
    if (m_group_depth != 0)
        return false;
    std::optional<UndoEntry> entry;
    {
        auto stack = m_redo.borrow_mut();
        if (stack->empty())
            return false;
        entry = std::move(stack->back());
        stack->pop_back();
    }
    try {
        ReplayScope replay(m_applying, 2, "redo");
        reactive::batch([&] { apply_entry(*entry, true); });
    } catch (...) {
        publish_state();
        throw;
    }
    // No trimming: undo and redo only move entries between the two lists.
    m_undo.borrow_mut()->push_back(std::move(*entry));
    publish_state();
    return true;
}

void UndoStack::apply_entry(const UndoEntry& entry, bool forwards)
{
    auto handlers = m_handlers.borrow(); // held for the whole replay: a handler may not register a store
    size_t count = entry.changes.size();
    for (size_t i = 0; i < count; ++i) {
        const ChangeRecord& record = entry.changes[forwards ? i : count - 1 - i];
        if (record.path.size() < 2)
            continue;
        auto found = handlers->find(record.path[0]);
        if (found == handlers->end())
            continue;
        apply_change(record, forwards, found->second);
    }
}

void UndoStack::apply_change(const ChangeRecord& record, bool forwards, const ReplayHandlers& handlers)
{
    Key key = record.path[1];
    auto position = [](const SharedValue& slot) -> std::optional<size_t> {
        if (const size_t* at = slot.get<size_t>())
            return *at;
        return std::nullopt;
    };
    switch (record.kind) {
    case ChangeKind::Updated: {
        const SharedValue& value = forwards ? record.after : record.before;
        if (value)
            (*handlers.apply_field)(key, record.label, value);
        break;
    }
    case ChangeKind::Created:
        if (!forwards)
            (*handlers.remove_record)(key);
        else if (record.after)
            (*handlers.restore_at)(key, record.after, position(record.before));
        break;
    case ChangeKind::Removed:
        if (forwards)
            (*handlers.remove_record)(key);
        else if (record.before)
            (*handlers.restore_at)(key, record.before, position(record.after));
        break;
    case ChangeKind::Moved:
        if (std::optional<size_t> target = position(forwards ? record.after : record.before))
            (*handlers.move_record)(key, *target);
        break;
    }
}

void UndoStack::publish_state()
{
    std::optional<StaticText> newest;
    std::optional<StaticText> top;
    bool can_undo;
    bool can_redo;
    {
        auto queue = m_undo.borrow();
        can_undo = !queue->empty();
        if (can_undo)
            newest = queue->back().label;
    }
    {
        auto stack = m_redo.borrow();
        can_redo = !stack->empty();
        if (can_redo)
            top = stack->back().label;
    }
    auto formatter = *m_formatter.borrow();
    std::string undo_text = newest ? (*formatter)(*newest) : std::string();
    std::string redo_text = top ? (*formatter)(*top) : std::string();
    m_can_undo.set_if_changed(can_undo);
    m_undo_label.set_if_changed(std::move(undo_text));
    m_can_redo.set_if_changed(can_redo);
    m_redo_label.set_if_changed(std::move(redo_text));
}

void UndoStack::clear()
{
    std::deque<UndoEntry> undo = m_undo.take();
    std::vector<UndoEntry> redo = m_redo.take();
    std::vector<ChangeRecord> pending = m_pending.take();
    publish_state();
}

UndoSnapshot UndoStack::snapshot()
{
    UndoSnapshot snapshot;
    snapshot.undo = *m_undo.borrow();
    snapshot.redo = *m_redo.borrow();
    snapshot.pending = *m_pending.borrow();
    return snapshot;
}

void UndoStack::restore(UndoSnapshot snapshot)
{
    std::swap(*m_undo.borrow_mut(), snapshot.undo);
    std::swap(*m_redo.borrow_mut(), snapshot.redo);
    std::swap(*m_pending.borrow_mut(), snapshot.pending);
    publish_state();
    // the replaced lists, now in `snapshot`, are released here
}

void UndoStack::register_handlers(Key collection, ReplayHandlers handlers)
{
    ReplayHandlers replaced;
    {
        auto map = m_handlers.borrow_mut();
        auto [at, inserted] = map->try_emplace(collection, handlers);
        if (!inserted)
            replaced = std::exchange(at->second, std::move(handlers));
    }
}

size_t UndoStack::undo_count() { return m_undo.borrow()->size(); }

size_t UndoStack::redo_count() { return m_redo.borrow()->size(); }

}

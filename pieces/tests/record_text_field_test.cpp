#include <memory>
#include <string>
#include <vector>

#include "model/task.hpp"
#include <zub/model/runtime.hpp>
#include <zub/model/store.hpp>
#include <zub/model/undo.hpp>
#include <zub/pieces/record_text_field.hpp>
#include <zub/reactive/drain.hpp>
#include <zub/reactive/scope.hpp>
#include <zub/reactive/trigger.hpp>
#include <zub/spec/node_props.hpp>
#include <zub/spec/node_updates.hpp>

#include <zub/testing/piece_fixture.hpp>

// The text field over a task's title in the model page's store, on the headless tree: keystrokes
// reach the record at once, each edit ends as one change record and one undo step, and a change of
// the title from elsewhere replaces the entry's text and abandons the edit.
namespace zub::pieces::testing {
namespace {

    using vitrello::Task;
    using zub::core::NativeEvent;
    using zub::model::ChangeRecord;
    using zub::model::Key;
    using zub::model::Store;
    using zub::model::StoreData;
    using zub::model::UndoStack;
    using Lines = std::vector<std::string>;

    // "before -> after" of every field change of the thread while it lives, "(undo)" and the like
    // for a replayed one.
    class FieldChanges {
    public:
        FieldChanges()
        {
            m_id = zub::model::add_change_listener([lines = m_lines](const ChangeRecord& record) {
                const std::string* before = record.before.get<std::string>();
                const std::string* after = record.after.get<std::string>();
                std::string line = std::string(record.label) + " " + (before ? *before : "?") + " -> "
                    + (after ? *after : "?");
                if (record.transaction_label)
                    line += " (" + std::string(*record.transaction_label) + ")";
                lines->push_back(std::move(line));
            });
        }
        ~FieldChanges() { zub::model::remove_change_listener(m_id); }
        FieldChanges(const FieldChanges&) = delete;
        FieldChanges& operator=(const FieldChanges&) = delete;
        Lines take() { return std::exchange(*m_lines, {}); }

    private:
        std::shared_ptr<Lines> m_lines = std::make_shared<Lines>();
        uint64_t m_id { 0 };
    };

    class RecordTextField : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            history->register_store(tasks);
        }
        void TearDown() override
        {
            PieceTest::TearDown();
            history.reset();
        }
        void settle() { zub::reactive::drain_effects(); }
        NodeId build(TextField<RecordFieldText<Task>> piece)
        {
            NodeId node = build_piece(boxed(std::move(piece)), root());
            take_updates();
            return node;
        }
        void type(NodeId node, const std::string& text)
        {
            post(node, NativeEvent::text_changed(text));
            settle();
        }
        void send(NodeId node, NativeEvent event)
        {
            post(node, std::move(event));
            settle();
        }
        std::string title() const { return tasks.get(Key(1))->title; }
        bool edit_open() const { return zub::model::has_field_edit(field.path()); }

        std::shared_ptr<UndoStack> history = UndoStack::install(100);
        Store<Task> tasks = Store<Task>::create(
            StoreData<Task>::from_records({ { 1, "Task 1", false }, { 2, "Task 2", false } }));
        zub::model::FieldRef<Task, std::string> field = vitrello::task_title(tasks, Key(1));
    };

    TEST_F(RecordTextField, StartsFromTheRecordAndAnAbsentRecordShowsNothing)
    {
        std::string shown;
        toolkit->on_create_props = [&](HeadlessWidget&, const PropsValue& props) {
            if (const auto* created = props.get<zub::spec::TextFieldProps>())
                shown = created->text;
        };
        build(record_text_field(field));
        EXPECT_EQ(shown, "Task 1");
        build(record_text_field(vitrello::task_title(tasks, Key(42))));
        EXPECT_EQ(shown, "");
    }

    TEST_F(RecordTextField, AnEditIsWrittenKeyByKeyAndCommittedOnceOnEnter)
    {
        FieldChanges changes;
        int submits = 0;
        NodeId node = build(record_text_field(field).on_submit([&] { ++submits; }));
        for (const char* typed : { "a", "ab" }) {
            type(node, typed);
            EXPECT_EQ(title(), typed) << "each keystroke reaches the record";
        }
        EXPECT_EQ(take_updates(), (Lines { "field text a (echo)", "field text ab (echo)" }))
            << "the entry is never handed its own typing";
        EXPECT_EQ(changes.take(), Lines {}) << "keystrokes record no change";
        EXPECT_TRUE(edit_open());

        send(node, NativeEvent::submitted());
        EXPECT_EQ(changes.take(), (Lines { "title Task 1 -> ab" })) << "the whole edit, once";
        EXPECT_EQ(submits, 1);
        EXPECT_FALSE(edit_open());
        EXPECT_EQ(history->undo_count(), 1u);
        EXPECT_EQ(history->undo_label().get_untracked(), "Title");

        send(node, NativeEvent::focus(false));
        send(node, NativeEvent::focus(true));
        EXPECT_EQ(changes.take(), Lines {}) << "nothing was left to commit";
        EXPECT_EQ(submits, 1);

        ASSERT_TRUE(history->undo());
        settle();
        EXPECT_EQ(title(), "Task 1");
        EXPECT_EQ(take_updates(), (Lines { "field text Task 1" })) << "the undo replaces the text";
        EXPECT_EQ(tree->node(node)->piece.text, "Task 1");
        EXPECT_EQ(history->undo_count(), 0u);
    }

    TEST_F(RecordTextField, AFocusLossCommitsTheEditAndEachEditIsItsOwnUndoStep)
    {
        FieldChanges changes;
        NodeId node = build(record_text_field(field));
        send(node, NativeEvent::focus(false));
        EXPECT_EQ(changes.take(), Lines {}) << "focus left without typing";

        type(node, "x");
        send(node, NativeEvent::focus(false));
        type(node, "xy");
        type(node, "xyz");
        send(node, NativeEvent::submitted());
        EXPECT_EQ(changes.take(), (Lines { "title Task 1 -> x", "title x -> xyz" }));
        EXPECT_EQ(history->undo_count(), 2u);
        ASSERT_TRUE(history->undo());
        settle();
        EXPECT_EQ(title(), "x") << "one step takes back one edit, all its keystrokes";
    }

    TEST_F(RecordTextField, AChangeFromElsewhereAbandonsTheOpenEdit)
    {
        NodeId node = build(record_text_field(field));
        type(node, "x");
        send(node, NativeEvent::submitted());
        type(node, "xy"); // a second edit is open
        FieldChanges changes;
        ASSERT_TRUE(history->undo());
        settle();
        EXPECT_EQ(title(), "Task 1");
        EXPECT_FALSE(edit_open()) << "the store forgot the open edit";
        EXPECT_EQ(
            take_updates(), (Lines { "field text x (echo)", "field text xy (echo)", "field text Task 1" }));
        changes.take();

        send(node, NativeEvent::submitted());
        EXPECT_EQ(changes.take(), Lines {}) << "the abandoned edit is not committed";
        type(node, "Task 1!");
        send(node, NativeEvent::focus(false));
        EXPECT_EQ(changes.take(), (Lines { "title Task 1 -> Task 1!" }))
            << "the next edit starts from the undone text";
    }

    TEST_F(RecordTextField, DisposingTheFieldsScopeCommitsAnOpenEdit)
    {
        FieldChanges changes;
        zub::reactive::ScopeKey page = zub::reactive::Scope::new_child();
        NodeId node = zub::reactive::with_scope(page, [&] { return build(record_text_field(field)); });
        type(node, "typed");
        zub::reactive::Scope::dispose(page);
        EXPECT_EQ(changes.take(), (Lines { "title Task 1 -> typed" }));
        settle();
        EXPECT_EQ(history->undo_count(), 1u);
        EXPECT_FALSE(edit_open());
    }

    TEST_F(RecordTextField, TypingIsCutToTheLimitBeforeItReachesTheRecord)
    {
        FieldChanges changes;
        NodeId node = build(record_text_field(field).max_length(2));
        type(node, "a\xC3\xA9z");
        EXPECT_EQ(title(), "a\xC3\xA9");
        EXPECT_EQ(take_updates(), (Lines { "field text a\xC3\xA9", "field text a\xC3\xA9 (echo)" }));
        send(node, NativeEvent::submitted());
        EXPECT_EQ(changes.take(), (Lines { "title Task 1 -> a\xC3\xA9" }));
    }

    TEST_F(RecordTextField, ASelectionIsClampedToTheRecordsText)
    {
        Jobs::install();
        Jobs::main().clear();
        std::vector<std::pair<uint64_t, uint64_t>> selected;
        toolkit->on_update = [&](HeadlessWidget&, const PropsValue& props) {
            if (const auto* update = props.get<zub::spec::TextFieldUpdate>())
                if (update->tag == zub::spec::TextFieldUpdate::Tag::Selection)
                    selected.emplace_back(update->start, update->end);
        };
        zub::reactive::Trigger trigger = zub::reactive::Trigger::create();
        build(record_text_field(field).selection(SelectionRequest { trigger,
            std::make_shared<const std::function<std::pair<uint64_t, uint64_t>()>>(
                [] { return std::pair<uint64_t, uint64_t>(9, 2); }) }));
        tasks.set_field(field, std::string("T\xC3\xA4sk")); // four characters in five bytes
        trigger.notify();
        settle();
        ASSERT_EQ(Jobs::main().size(), 1u);
        Jobs::run(Jobs::main());
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(selected[0], (std::pair<uint64_t, uint64_t>(2, 4))) << "the text as the record holds it";
    }

}
}

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/task.hpp"
#include "model_test_support.hpp"
#include <zub/model/field_binding.hpp>
#include <zub/model/selected_field.hpp>
#include <zub/model/store.hpp>
#include <zub/model/undo.hpp>
#include <zub/reactive/scope.hpp>

namespace zub::model {
namespace {

    using testing::ChangeLog;
    using testing::on_fresh_thread;
    using testing::Reader;
    using vitrello::Task;

    void end_turn() { reactive::drain_effects(); }

    // What the native widget was handed.
    struct Pushed {
        std::string text;
        bool echo;
        friend bool operator==(const Pushed&, const Pushed&) = default;
        friend std::ostream& operator<<(std::ostream& out, const Pushed& p)
        {
            return out << "'" << p.text << "'" << (p.echo ? " (echo)" : "");
        }
    };

    // The model page's editor of task 1's title, with an undo history of 100 entries.
    struct Editor {
        std::shared_ptr<UndoStack> history = UndoStack::install(100);
        Store<Task> tasks = Store<Task>::create(
            StoreData<Task>::from_records({ { 1, "Task 1", false }, { 2, "Task 2", false } }));
        FieldRef<Task, std::string> title = vitrello::task_title(tasks, Key(1));
        std::vector<Pushed> pushed;
        std::shared_ptr<TextFieldBinding<Task>> field;
        reactive::ScopeKey scope = reactive::Scope::new_child();

        explicit Editor(std::optional<size_t> max_chars = std::nullopt)
        {
            history->register_store(tasks);
            field = reactive::with_scope(scope, [&] {
                return TextFieldBinding<Task>::bind(
                    title, max_chars, [this](const std::string& text, bool echo) {
                        pushed.push_back({ text, echo });
                    });
            });
            pushed.clear();
        }
        void type(const std::string& text)
        {
            field->text_changed(text);
            end_turn();
        }
        std::string stored() const { return tasks.get(Key(1))->title; }
    };

    TEST(TextBinding, AWholeEditIsOneChangeAndOneUndoStep)
    {
        on_fresh_thread([] {
            Editor editor;
            Reader reader([&] { editor.tasks.read_field_tracked(editor.title); });
            ChangeLog log;
            for (const char* text : { "a", "ab", "abc" }) {
                editor.type(text);
                EXPECT_EQ(editor.stored(), text) << "each keystroke is written";
            }
            EXPECT_EQ(reader.runs(), 4) << "and wakes the field's readers";
            EXPECT_EQ(log.size(), 0u) << "silently";
            EXPECT_EQ(
                editor.pushed, (std::vector<Pushed> { { "a", true }, { "ab", true }, { "abc", true } }));

            editor.field->submit();
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].label, "title");
            EXPECT_EQ(log[0].kind, ChangeKind::Updated);
            EXPECT_EQ(*log[0].before.get<std::string>(), "Task 1");
            EXPECT_EQ(*log[0].after.get<std::string>(), "abc");
            end_turn();
            EXPECT_EQ(editor.history->undo_count(), 1u);
            EXPECT_EQ(editor.history->undo_label().get_untracked(), "Title");

            EXPECT_TRUE(editor.history->undo());
            EXPECT_EQ(editor.stored(), "Task 1");
            EXPECT_EQ(editor.pushed.back(), (Pushed { "Task 1", false }));
            EXPECT_TRUE(editor.history->redo());
            EXPECT_EQ(editor.stored(), "abc");
        });
    }

    TEST(TextBinding, FocusLossCommitsOnceAndTheSubmitCallbackFollowsACommit)
    {
        on_fresh_thread([] {
            Store<Task> tasks
                = Store<Task>::create(StoreData<Task>::from_records({ { 1, "Task 1", false } }));
            int submitted = 0;
            auto field = TextFieldBinding<Task>::bind(
                vitrello::task_title(tasks, Key(1)), std::nullopt, [](const std::string&, bool) {},
                [&] { ++submitted; });
            ChangeLog log;
            field->text_changed("x");
            field->focus_lost();
            field->focus_lost();
            EXPECT_EQ(log.size(), 1u) << "the second loss finds nothing waiting";
            EXPECT_FALSE(field->has_waiting_text());
            field->submit();
            EXPECT_EQ(log.size(), 1u);
            EXPECT_EQ(submitted, 1) << "Enter still reaches the callback";

            field->text_changed("xy");
            field->text_changed("x");
            field->submit();
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(*log[1].before.get<std::string>(), "x");
            EXPECT_EQ(*log[1].after.get<std::string>(), "x")
                << "a commit equal to its start value still emits";
            EXPECT_EQ(submitted, 2);
        });
    }

    TEST(TextBinding, TheCharacterLimitCountsCharacters)
    {
        on_fresh_thread([] {
            struct Case {
                const char* name;
                size_t limit;
                std::string typed;
                std::string kept;
                bool pushed_back;
            };
            const Case cases[] = {
                { "an eight-character paste", 5, "abcdefgh", "abcde", true },
                { "five two-byte characters", 5, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
                    "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", false },
                { "six two-byte characters", 5, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
                    "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", true },
                { "a four-byte character", 1, "\xf0\x9f\x98\x80z", "\xf0\x9f\x98\x80", true },
                { "a limit of zero", 0, "abc", "", true },
                { "exactly the limit", 3, "abc", "abc", false },
            };
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                Editor editor(c.limit);
                editor.field->text_changed(c.typed);
                EXPECT_EQ(editor.stored(), c.kept);
                if (c.pushed_back) {
                    ASSERT_FALSE(editor.pushed.empty());
                    EXPECT_EQ(editor.pushed.front(), (Pushed { c.kept, false }));
                } else {
                    EXPECT_TRUE(editor.pushed.empty());
                }
            }
        });
    }

    TEST(TextBinding, AnUndoDuringAnEditRestartsItFromTheUndoneValue)
    {
        on_fresh_thread([] {
            Editor editor;
            editor.type("x");
            editor.field->submit();
            end_turn();
            editor.type("xy"); // a second edit is open
            ChangeLog log;
            EXPECT_TRUE(editor.history->undo());
            EXPECT_EQ(editor.stored(), "Task 1");
            EXPECT_EQ(editor.pushed.back(), (Pushed { "Task 1", false }));
            EXPECT_FALSE(editor.field->has_waiting_text()) << "the open edit was abandoned";
            EXPECT_FALSE(has_field_edit(editor.title.path()));

            editor.type("Task 1z");
            editor.field->submit();
            ASSERT_EQ(log.size(), 2u); // the undo's replay, then the new edit
            EXPECT_EQ(*log[1].before.get<std::string>(), "Task 1")
                << "the new edit started from the undone value";
            EXPECT_EQ(*log[1].after.get<std::string>(), "Task 1z");
        });
    }

    TEST(TextBinding, ARemovedRecordCommitsNothing)
    {
        on_fresh_thread([] {
            Editor editor;
            editor.type("ab");
            vitrello::remove_task(editor.tasks, Key(1));
            end_turn();
            ChangeLog log;
            editor.field->submit();
            EXPECT_EQ(log.size(), 0u);
            EXPECT_FALSE(has_field_edit(editor.title.path())) << "the start value is forgotten";

            // The same at the store, with the removal between a keystroke and the commit.
            auto other = vitrello::task_title(editor.tasks, Key(2));
            editor.tasks.edit_field(other, "typed");
            vitrello::remove_task(editor.tasks, Key(2));
            log.clear();
            editor.tasks.commit_field_edit(other, "typed");
            EXPECT_EQ(log.size(), 0u);
            EXPECT_FALSE(has_field_edit(other.path()));
            EXPECT_EQ(editor.tasks.len(), 0u);
        });
    }

    TEST(TextBinding, DisposingTheFieldsScopeCommitsTheWaitingText)
    {
        on_fresh_thread([] {
            Editor editor;
            editor.type("typed");
            ChangeLog log;
            reactive::Scope::dispose(editor.scope);
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(*log[0].after.get<std::string>(), "typed");
            EXPECT_EQ(*log[0].before.get<std::string>(), "Task 1");
        });
    }

    TEST(SelectedField, FollowsTheSelectionAndTheSelectedRecordOnly)
    {
        on_fresh_thread([] {
            Store<Task> tasks = Store<Task>::create(StoreData<Task>::from_records(
                { { 1, "same", false }, { 2, "same", true }, { 3, "other", false } }));
            auto selection = reactive::Signal<Key>::create(Key(1));
            auto title = SelectedField<Task, std::string>::of(
                tasks, selection, "title", member_field<&Task::title>());
            auto done = SelectedField<Task, bool>::of(tasks, selection, "done", member_field<&Task::done>());
            std::vector<std::string> titles;
            std::vector<bool> flags;
            Reader title_reader([&] { titles.push_back(title.get()); });
            Reader done_reader([&] { flags.push_back(done.get()); });

            selection.set(Key(2));
            end_turn();
            EXPECT_EQ(titles, (std::vector<std::string> { "same", "same" })) << "re-run for an equal value";
            EXPECT_EQ(flags, (std::vector<bool> { false, true }));

            tasks.set_field(vitrello::task_done(tasks, Key(3)), true);
            end_turn();
            EXPECT_EQ(done_reader.runs(), 2) << "another task's field";
            tasks.set_field(vitrello::task_done(tasks, Key(2)), false);
            end_turn();
            EXPECT_EQ(done_reader.runs(), 3);
            EXPECT_EQ(title_reader.runs(), 2) << "another field of the selected task";

            selection.set(Key(42));
            end_turn();
            EXPECT_EQ(titles.back(), "");
            EXPECT_EQ(flags.back(), false);
            vitrello::add_task(tasks); // ids 1..3: the new task is 4, not 42
            tasks.upsert_records({ { 42, "arrived", true } });
            tasks.set_field(vitrello::task_title(tasks, Key(42)), std::string("arrived later"));
            end_turn();
            EXPECT_EQ(titles.back(), "arrived later") << "the absent record's field was still tracked";
        });
    }

}
}

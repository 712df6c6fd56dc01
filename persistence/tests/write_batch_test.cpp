#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include "note_model.hpp"
#include "traced_container.hpp"
#include <zub/persistence/pending.hpp>

namespace zub::persistence {
namespace {

    using testing::Note;
    using testing::run_tool;
    using testing::sqlite3_cli;
    using testing::TempDir;
    using testing::Traced;

    model::ChangeRecord change(std::vector<model::Key> path, model::ChangeKind kind,
        std::optional<model::StaticText> transaction_label, const char* label = "")
    {
        model::ChangeRecord record;
        record.path = std::move(path);
        record.kind = kind;
        record.label = label;
        record.transaction_label = transaction_label;
        return record;
    }

    TEST(PendingEdits, KeepTheLabelsAndEachCollectionsRecords)
    {
        model::Key tasks(1), notes(2);
        std::unordered_set<model::Key> persisted { tasks, notes };
        using K = model::ChangeKind;
        PendingEdits edits;
        record_pending_edit(
            edits, persisted, change({ tasks, model::Key(5), model::Key(9) }, K::Updated, "edit", "title"));
        record_pending_edit(edits, persisted, change({ notes, model::Key(1) }, K::Created, std::nullopt));
        record_pending_edit(edits, persisted, change({ tasks, model::Key(3) }, K::Created, "add"));
        record_pending_edit(edits, persisted, change({ tasks, model::Key(5) }, K::Removed, "edit"));
        record_pending_edit(edits, persisted, change({ tasks, model::Key(5) }, K::Removed, "undo"));
        record_pending_edit(edits, persisted, change({ tasks }, K::Updated, "sort"));
        record_pending_edit(edits, persisted, change({ tasks }, K::Updated, "sort"));

        EXPECT_EQ(edits.by_collection.at(tasks), (std::vector<model::Key> { model::Key(5), model::Key(3) }));
        EXPECT_EQ(edits.by_collection.at(notes), std::vector<model::Key> { model::Key(1) });
        EXPECT_EQ(edits.record_labels.at({ tasks, model::Key(5) }),
            (std::vector<std::string_view> { "edit", "undo" }));
        EXPECT_TRUE(edits.record_labels.at({ notes, model::Key(1) }).empty())
            << "an unlabelled change adds none";
        EXPECT_EQ(edits.collection_labels.at(tasks), std::vector<std::string_view> { "sort" });

        record_pending_edit(edits, persisted,
            change({ notes, model::Key(8), model::Key(1) }, K::Updated, std::nullopt, "title"));
        record_pending_edit(edits, persisted, change({ notes, model::Key(9) }, K::Updated, std::nullopt));
        EXPECT_TRUE(edits.states.at({ notes, model::Key(9) }).fields.empty()) << "touched, no field";
        record_pending_edit(edits, persisted, change({ notes, model::Key(8) }, K::Updated, std::nullopt));
        EXPECT_EQ(edits.states.at({ notes, model::Key(8) }).kind, PendingState::Kind::Written)
            << "a whole-record change after a field change writes the whole record";

        PendingEdits later;
        record_pending_edit(later, persisted, change({ tasks, model::Key(3) }, K::Updated, "redo", "done"));
        record_pending_edit(later, persisted, change({ notes, model::Key(4) }, K::Created, "add"));
        edits.merge_later(later);
        EXPECT_EQ(edits.record_labels.at({ tasks, model::Key(3) }),
            (std::vector<std::string_view> { "add", "redo" }));
        EXPECT_EQ(edits.by_collection.at(notes),
            (std::vector<model::Key> { model::Key(1), model::Key(8), model::Key(9), model::Key(4) }));
    }

    TEST(WriteBatches, HashTheValuesAsTheFieldKeysDo)
    {
        Values values { SqlValue::null(), SqlValue::integer(-2), SqlValue::real(1.5), SqlValue::text("añ"),
            SqlValue::blob({ 0x00, 0xff }) };
        // The same bytes hashed by an independent implementation.
        testing::CommandResult python = run_tool({ "python3", "-c",
            "import struct\n"
            "data = bytes([0]) + bytes([1]) + struct.pack('<q', -2) + bytes([2]) + struct.pack('<d', 1.5)"
            " + bytes([3]) + 'añ'.encode() + bytes([4, 0, 255])\n"
            "h = 0xcbf29ce484222325\n"
            "for b in data: h = ((h ^ b) * 0x1000000001B3) % 2**64\n"
            "print(h)\n" });
        ASSERT_EQ(python.status, 0);
        EXPECT_EQ(std::to_string(hash_values(values)) + "\n", python.output);
        EXPECT_EQ(hash_values({}), 0xCBF29CE484222325ull);
        Values zero { SqlValue::real(0.0) };
        Values negative_zero { SqlValue::real(-0.0) };
        EXPECT_NE(hash_values(zero), hash_values(negative_zero));
    }

    TEST(WriteBatches, GroupWritesOfTheSameTextTagAndValues)
    {
        auto part = [](const char* text, Values values) {
            return std::optional<StatementPart>(StatementPart { text, std::move(values) });
        };
        double nan = std::numeric_limits<double>::quiet_NaN();
        struct Case {
            const char* name;
            uint64_t tag_a, tag_b;
            std::optional<StatementPart> a, b;
            size_t batches;
        };
        const Case cases[] = {
            { "no statement, one tag", 1, 1, std::nullopt, std::nullopt, 1 },
            { "no statement, two tags", 1, 2, std::nullopt, std::nullopt, 2 },
            { "equal assignments", 1, 1, part("x = ?", { SqlValue::integer(3) }),
                part("x = ?", { SqlValue::integer(3) }), 1 },
            { "other value", 1, 1, part("x = ?", { SqlValue::integer(3) }),
                part("x = ?", { SqlValue::integer(4) }), 2 },
            { "other text", 1, 1, part("x = ?", { SqlValue::integer(3) }),
                part("y = ?", { SqlValue::integer(3) }), 2 },
            { "int against real", 1, 1, part("x = ?", { SqlValue::integer(1) }),
                part("x = ?", { SqlValue::real(1.0) }), 2 },
            { "0.0 against -0.0", 1, 1, part("x = ?", { SqlValue::real(0.0) }),
                part("x = ?", { SqlValue::real(-0.0) }), 2 },
            { "NaN against NaN", 1, 1, part("x = ?", { SqlValue::real(nan) }),
                part("x = ?", { SqlValue::real(nan) }), 2 },
            { "a statement against none", 1, 1, part("", {}), std::nullopt, 2 },
        };
        for (const Case& c : cases) {
            std::vector<WriteBatch> batches;
            BatchIndex index;
            EXPECT_EQ(batch_pending_write(batches, index, model::Key(1), c.tag_a, c.a), 0u) << c.name;
            size_t second = batch_pending_write(batches, index, model::Key(2), c.tag_b, c.b);
            ASSERT_EQ(batches.size(), c.batches) << c.name;
            EXPECT_EQ(second, c.batches - 1) << c.name;
            if (c.batches == 1) {
                EXPECT_EQ(batches[0].keys, (std::vector<model::Key> { model::Key(1), model::Key(2) }))
                    << c.name;
            }
        }

        // A thousand records over three groups stay in three batches, keys in the order added.
        std::vector<WriteBatch> batches;
        BatchIndex index;
        for (uint64_t i = 0; i < 1000; ++i)
            batch_pending_write(
                batches, index, model::Key(i), 7, part("done = ?", { SqlValue::integer(int64_t(i % 3)) }));
        ASSERT_EQ(batches.size(), 3u);
        EXPECT_EQ(batches[1].keys.size(), 333u);
        EXPECT_EQ(batches[1].keys[1], model::Key(4));
    }

    TEST(WriteBatches, TheWriteLogKeepsKeyLabelsAndStatementWhenAsked)
    {
        TableDescriptor table { "tasks", std::nullopt, { "id", "title" }, { "id" }, {}, nullptr };
        std::shared_ptr<const KeyConditionWriter> writer = key_condition_writer(table);
        PendingEdits edits;
        RecordId id { model::Key(1), model::Key(7) };
        record_pending_edit(edits, { model::Key(1) },
            change({ model::Key(1), model::Key(7) }, model::ChangeKind::Created, "add"));
        std::vector<ExecutedWrite> log;
        log_executed_write(false, log, table, *writer, id, edits, "INSERT …");
        EXPECT_TRUE(log.empty());
        log_executed_write(true, log, table, *writer, id, edits, "INSERT INTO \"tasks\" …");
        log_executed_write(
            true, log, table, *writer, RecordId { model::Key(1), model::Key(8) }, edits, "DELETE …");
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].key, Values { SqlValue::integer(7) });
        EXPECT_EQ(log[0].labels, std::vector<std::string_view> { "add" });
        EXPECT_EQ(log[0].sql, "INSERT INTO \"tasks\" …");
        EXPECT_EQ(log[0].table, "tasks");
        EXPECT_TRUE(log[1].labels.empty()) << "a record without changes has no labels";
    }

    TEST(Commit, PooledValuesAreRetainedAfterTheCommitAndNeverReadBack)
    {
        TempDir dir;
        std::string file = dir.file("notes.db");
        Traced db(file, ContainerSchema().model<Note>());
        model::Store<Note> notes = db.container->store<Note>();
        notes.transact("add", model::ChangeKind::Created, model::Key(1), [](model::StoreData<Note>& data) {
            data.push(Note { 1, "one", std::string("hello") });
        });
        notes.transact("add", model::ChangeKind::Created, model::Key(2), [](model::StoreData<Note>& data) {
            data.push(Note { 2, "two", std::nullopt });
        });
        ASSERT_TRUE(db.container->commit());
        uint64_t model = notes.collection_key().word();
        EXPECT_TRUE(db.container->value_pool().holds(PoolKey { model, 1, "body" }));
        EXPECT_FALSE(db.container->value_pool().holds(PoolKey { model, 2, "body" }))
            << "no value, nothing pooled";
        EXPECT_EQ(db.container->value_pool().total(), 5u);
        EXPECT_EQ(sqlite3_cli(file, "SELECT id, quote(body) FROM notes ORDER BY id;"), "1|'hello'\n2|NULL\n");

        // A record read back has no body; writing it whole keeps the stored one.
        notes.clear();
        ASSERT_TRUE(db.container->load_records(typeid(Note), { model::Key(1) }));
        EXPECT_EQ(notes.get(model::Key(1))->body, std::nullopt);
        notes.set_field(model::RecordRef<Note>::of(notes, model::Key(1))
                            .field("title", model::member_field<&Note::title>()),
            std::string("uno"));
        notes.transact("rewrite", model::ChangeKind::Created, model::Key(1), [](model::StoreData<Note>&) {});
        ASSERT_TRUE(db.container->commit());
        EXPECT_EQ(sqlite3_cli(file, "SELECT title, body FROM notes WHERE id = 1;"), "uno|hello\n");

        notes.transact("remove", model::ChangeKind::Removed, model::Key(1),
            [](model::StoreData<Note>& data) { data.remove(model::Key(1)); });
        EXPECT_TRUE(db.container->value_pool().holds(PoolKey { model, 1, "body" }));
        ASSERT_TRUE(db.container->commit());
        EXPECT_EQ(db.container->value_pool().total(), 0u) << "a deleted record's values leave the pool";
    }

}
}

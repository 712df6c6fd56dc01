#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include "relation_models.hpp"
#include <zub/model/runtime.hpp>
#include <zub/persistence/relations.hpp>

namespace zub::persistence {
namespace {

    using model::Key;
    using testing::Album;
    using testing::Artist;
    using testing::Credit;
    using testing::sqlite3_cli;
    using testing::TempDir;

    const std::string DENY_MESSAGE
        = "deny: `albums` was deleted while `artist_id` rows still reference it — use "
          "ModelContainer::delete for deny relations";

    std::vector<uint64_t> words(const KeyList& keys)
    {
        std::vector<uint64_t> out;
        for (Key key : keys)
            out.push_back(key.word());
        return out;
    }

    // While it lives the thread counts as inside a model transaction (an undo history is installed).
    struct InTransaction {
        InTransaction() { model::add_installed_history(); }
        ~InTransaction() { model::remove_installed_history(); }
    };

    // Records the relation-field changes the thread publishes, as "store name:record:field".
    struct Published {
        std::vector<std::string> lines;
        uint64_t id;
        Published(Key artists, Key albums)
        {
            id = model::add_change_listener([this, artists, albums](const model::ChangeRecord& change) {
                if (change.path.size() != 3 || change.transaction_label)
                    return;
                if (change.label != "albums" && change.label != "credits" && change.label != "credited")
                    return;
                std::string store = change.path[0] == artists ? "artists"
                    : change.path[0] == albums                ? "albums"
                                                              : "?";
                lines.push_back(
                    store + ":" + std::to_string(change.path[1].word()) + ":" + std::string(change.label));
            });
        }
        ~Published() { model::remove_change_listener(id); }
    };

    // A file of artists 1–3 and albums 10, 11, 17 (artist 1, ranks 1, 3, 2) and 12 (artist 2), and a
    // container over it with the albums' link to their artist wired.
    struct Library {
        TempDir dir;
        std::string file = dir.file("library.db");
        std::shared_ptr<ModelContainer> container;
        std::shared_ptr<WiredLink> link = std::make_shared<WiredLink>();
        std::vector<std::string> statements;
        std::vector<KeyList> prepared;

        explicit Library(DeleteRule rule)
        {
            RelationDeclaration reference { "\"artists\"", "albums", "artist_id", "artists", "artists", "id",
                rule };
            auto schema
                = [&] { return ContainerSchema().model<Artist>().model<Album>().relation(reference); };
            {
                auto made = ModelContainer::open(DatabaseConfig::at_path(file), schema());
                EXPECT_TRUE(made) << made.error().display();
            }
            sqlite3_cli(file,
                "INSERT INTO artists VALUES (1, 'Ana'), (2, 'Bo'), (3, 'Cy');"
                "INSERT INTO albums VALUES (10, 'a', 1, 1.0), (11, 'b', 1, 3.0), (17, 'c', 1, 2.0), "
                "(12, 'd', 2, 1.0);");
            DatabaseConfig config = DatabaseConfig::at_path(file);
            config.trace = [this](const std::string& line) { statements.push_back(line); };
            auto opened = ModelContainer::open(std::move(config), schema());
            EXPECT_TRUE(opened) << opened.error().display();
            container = *opened;
            container->set_autosave(false);

            model::Store<Album> albums = container->store<Album>();
            link->target_table = "\"albums\"";
            link->container = container;
            link->relation
                = LinkRelation { "artists", "albums", "id", "albums", "id", "artist_id", "artist_id" };
            link->owner_of = [albums](Key target) -> std::optional<Key> {
                std::optional<Album> album = albums.get(target);
                if (!album || !album->artist_id)
                    return std::nullopt;
                return Key(*album->artist_id);
            };
            link->clear_owner = [albums](Key target) {
                albums.set_field(artist_of(albums, target), std::optional<uint32_t>());
            };
            link->delete_target = [albums](Key target) {
                albums.transact("remove", model::ChangeKind::Removed, target,
                    [target](model::StoreData<Album>& data) { data.remove(target); });
            };
            link->prepare_targets = [this](const KeyList& targets) { prepared.push_back(targets); };
            link->order_value = [albums](Key target) -> std::optional<double> {
                std::optional<Album> album = albums.get(target);
                return album ? album->rank : std::nullopt;
            };
            link->owner_store = container->store<Artist>().collection_key();
            link->target_store = albums.collection_key();
            link->order_field = "rank";
            link->order_column = "rank";
            link->rule = rule;
            container->wire_link(link);
        }

        static model::FieldRef<Album, std::optional<uint32_t>> artist_of(
            const model::Store<Album>& albums, Key key)
        {
            return model::RecordRef<Album>::of(albums, key)
                .field("artist_id", model::member_field<&Album::artist_id>());
        }
        model::Store<Artist> artists() const { return container->store<Artist>(); }
        model::Store<Album> albums() const { return container->store<Album>(); }
        void load_all()
        {
            ASSERT_TRUE(container->load_records(typeid(Artist), { Key(1), Key(2), Key(3) }));
            ASSERT_TRUE(container->load_records(typeid(Album), { Key(10), Key(11), Key(12), Key(17) }));
        }
        void add_album(Album album)
        {
            Key key(album.id);
            albums().transact("add", model::ChangeKind::Created, key,
                [&](model::StoreData<Album>& data) { data.push(album); });
        }
        void remove_artist(uint32_t id)
        {
            Key key(id);
            artists().transact("remove", model::ChangeKind::Removed, key,
                [key](model::StoreData<Artist>& data) { data.remove(key); });
        }
        size_t selects()
        {
            size_t count = 0;
            for (const std::string& line : statements)
                count += line.rfind("SELECT", 0) == 0 ? 1 : 0;
            return count;
        }
        std::string albums_in_file() const
        {
            return sqlite3_cli(file, "SELECT id, ifnull(artist_id, '-') FROM albums ORDER BY id;");
        }
    };

    TEST(Relations, AnOwnersTargetsComeFromTheFileCorrectedByPendingEditsAndAreCached)
    {
        Library lib(DeleteRule::Nullify);
        lib.load_all(); // the ranks of listed targets are read in memory
        Published published(lib.artists().collection_key(), lib.albums().collection_key());
        EXPECT_EQ(words(lib.link->targets_of(Key(1))), (std::vector<uint64_t> { 10, 17, 11 })) << "by rank";
        lib.statements.clear();
        EXPECT_EQ(words(lib.link->targets_of(Key(1))), (std::vector<uint64_t> { 10, 17, 11 }));
        EXPECT_EQ(lib.selects(), 0u) << "the second answer is the cached list";
        EXPECT_EQ(lib.link->owner_of_target(Key(17)), Key(1));

        lib.add_album(Album { 14, "new", 1, 2.0 });
        EXPECT_EQ(published.lines, std::vector<std::string> { "artists:1:albums" });
        EXPECT_FALSE(lib.container->pending_change(lib.artists().collection_key(), Key(1)))
            << "a relation field has no column to write";
        EXPECT_EQ(words(lib.link->targets_of(Key(1))), (std::vector<uint64_t> { 10, 17, 14, 11 }))
            << "before the first ranked higher, after the equal one";
        lib.add_album(Album { 15, "unranked", 1, std::nullopt });
        lib.add_album(Album { 16, "elsewhere", 2, 0.5 });
        EXPECT_EQ(words(lib.link->targets_of(Key(1))), (std::vector<uint64_t> { 10, 17, 14, 11, 15 }))
            << "a newcomer without a rank goes last";
        EXPECT_EQ(words(lib.link->targets_of(Key(2))), (std::vector<uint64_t> { 16, 12 }));
        EXPECT_EQ(words(lib.link->targets_of(Key(3))), std::vector<uint64_t> {});
        EXPECT_EQ(lib.container->last_error(), std::nullopt);
    }

    TEST(Relations, MovingATargetPublishesItsOldOwnerThenItsNewOne)
    {
        Library lib(DeleteRule::Nullify);
        lib.load_all();
        Published published(lib.artists().collection_key(), lib.albums().collection_key());
        lib.albums().set_field(Library::artist_of(lib.albums(), Key(10)), std::optional<uint32_t>(2));
        EXPECT_EQ(published.lines, (std::vector<std::string> { "artists:1:albums", "artists:2:albums" }))
            << "the file still names the old owner";
        EXPECT_EQ(words(lib.link->targets_of(Key(2))), (std::vector<uint64_t> { 12, 10 }))
            << "the moved album, by its unsaved reference, after the one of equal rank";
        EXPECT_EQ(words(lib.link->targets_of(Key(1))), (std::vector<uint64_t> { 17, 11 }));
        published.lines.clear();
        lib.albums().set_field(Library::artist_of(lib.albums(), Key(10)), std::optional<uint32_t>());
        EXPECT_EQ(published.lines, std::vector<std::string> { "artists:2:albums" }) << "no new owner";
        published.lines.clear();
        lib.albums().set_field(model::RecordRef<Album>::of(lib.albums(), Key(17))
                                   .field("rank", model::member_field<&Album::rank>()),
            std::optional<double>(9.0));
        EXPECT_EQ(published.lines, std::vector<std::string> { "artists:1:albums" }) << "the order changed";
        published.lines.clear();
        lib.albums().set_field(model::RecordRef<Album>::of(lib.albums(), Key(17))
                                   .field("title", model::member_field<&Album::title>()),
            std::string("renamed"));
        EXPECT_TRUE(published.lines.empty()) << "a field outside the relation";
    }

    TEST(Relations, RemovingAnOwnerAppliesTheRule)
    {
        struct Case {
            const char* name;
            DeleteRule rule;
            bool in_transaction;
            uint32_t artist;
            std::optional<std::string> error;
            std::vector<uint64_t> resident; // albums in memory after the commit
            std::string file_after;
            size_t prepared;
            bool commits;
        };
        const std::string untouched = "10|1\n11|1\n12|2\n17|1\n20|1\n";
        const std::string cleared = "10|-\n11|-\n12|2\n17|-\n20|-\n21|-\n";
        const Case cases[] = {
            { "deny with dependants keeps them and says why", DeleteRule::Deny, false, 1, DENY_MESSAGE,
                { 10, 11, 12, 17, 20 }, untouched, 0, false },
            { "deny without dependants says nothing", DeleteRule::Deny, false, 3, std::nullopt,
                { 10, 11, 12, 17, 20 }, untouched, 0, true },
            { "cascade: the file's rule, then a re-read", DeleteRule::Cascade, false, 1, std::nullopt, { 12 },
                "12|2\n", 0, true },
            { "cascade in a transaction deletes each target", DeleteRule::Cascade, true, 1, std::nullopt,
                { 12 }, "12|2\n", 1, true },
            { "nullify: the file's rule, then a re-read", DeleteRule::Nullify, false, 1, std::nullopt,
                { 10, 11, 12, 17, 20 }, cleared, 0, true },
            { "nullify in a transaction clears each reference", DeleteRule::Nullify, true, 1, std::nullopt,
                { 10, 11, 12, 17, 20 }, cleared, 1, true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Library lib(c.rule);
            lib.load_all();
            lib.add_album(Album { 20, "unsaved", 1, std::nullopt });
            ASSERT_TRUE(lib.container->commit());
            {
                std::optional<InTransaction> open;
                if (c.in_transaction)
                    open.emplace();
                if (c.rule != DeleteRule::Deny)
                    lib.add_album(Album { 21, "new and gone", c.artist, std::nullopt });
                lib.remove_artist(c.artist);
            }
            EXPECT_EQ(lib.container->last_error(), c.error);
            if (c.rule == DeleteRule::Deny) {
                for (uint64_t id : { 10, 11, 17 })
                    EXPECT_EQ(lib.albums().get(Key(id))->artist_id, 1u) << "a dependant stays as it was";
            } else {
                EXPECT_FALSE(lib.albums().contains(Key(21)) && lib.albums().get(Key(21))->artist_id)
                    << "the unsaved target of the removed owner is handled in memory";
            }
            EXPECT_EQ(lib.prepared.size(), c.prepared);
            if (c.prepared == 1) {
                EXPECT_EQ(words(lib.prepared[0]), (std::vector<uint64_t> { 20, 10, 17, 11, 21 }))
                    << "the file's by rank (no rank first), then the unsaved one";
            }
            auto committed = lib.container->commit();
            EXPECT_EQ(bool(committed), c.commits) << (committed ? "" : committed.error().display());
            EXPECT_EQ(lib.albums_in_file(), c.file_after);
            if (!c.commits) {
                EXPECT_EQ(sqlite3_cli(lib.file, "SELECT count(*) FROM artists WHERE id = 1;"), "1\n");
                continue;
            }
            EXPECT_EQ(lib.container->last_error(), std::nullopt);
            std::vector<uint64_t> resident;
            for (Key key : lib.albums().keys())
                if (key.word() != 21)
                    resident.push_back(key.word());
            std::sort(resident.begin(), resident.end());
            EXPECT_EQ(resident, c.resident);
        }
    }

    // The credits join (artist, album, position), kept in a table of its own and a store of link
    // records beside the library.
    struct Credits {
        Library& lib;
        model::Store<Credit> links = model::Store<Credit>::create();
        std::shared_ptr<WiredJoin> join = std::make_shared<WiredJoin>();
        std::vector<std::string> link_changes;
        uint64_t listener;

        Credits(Library& library, DeleteRule owner_rule)
            : lib(library)
        {
            auto made = lib.container->with_connection([](Driver& d) {
                return d.execute_batch(
                    "CREATE TABLE credits (artist_id INTEGER NOT NULL, album_id INTEGER NOT "
                    "NULL, position REAL, PRIMARY KEY (artist_id, album_id));"
                    "INSERT INTO credits VALUES (1, 10, 2.0), (1, 11, 1.0), (2, 11, 1.0), "
                    "(2, 12, 1.0);");
            });
            EXPECT_TRUE(made) << made.error().display();
            join->join_table = "\"credits\"";
            join->container = lib.container;
            join->relation = JoinRelation { "credits", "artists", "credits", "id", "albums", "id",
                "artist_id", "album_id", std::string_view("credited") };
            model::Store<Credit> store = links;
            join->link_present = [store](Key link) { return store.contains(link); };
            join->link_position = [store](Key link) -> std::optional<double> {
                std::optional<Credit> credit = store.get(link);
                return credit ? std::optional<double>(credit->position) : std::nullopt;
            };
            join->write_link = [store](Key owner, Key target, double position) {
                store.upsert_records(
                    { Credit { uint32_t(owner.word()), uint32_t(target.word()), position } });
            };
            join->remove_link = [store](Key link, model::StaticText label) {
                store.transact(label, model::ChangeKind::Removed, link,
                    [link](model::StoreData<Credit>& data) { data.remove(link); });
            };
            model::Store<Album> albums = lib.albums();
            join->delete_target = [albums](Key target) {
                albums.transact("remove", model::ChangeKind::Removed, target,
                    [target](model::StoreData<Album>& data) { data.remove(target); });
            };
            join->owner_store = lib.artists().collection_key();
            join->target_store = albums.collection_key();
            join->link_store_id = links.collection_key();
            join->ordered = true;
            join->owner_rule = owner_rule;
            lib.container->wire_join(join);
            listener = model::add_change_listener([this](const model::ChangeRecord& change) {
                // A removal whose record was held carries it as its before-value.
                if (change.path.size() == 2 && change.path[0] == links.collection_key()
                    && change.path[1] != Key::all_ones())
                    link_changes.push_back(std::string(change.label) + " " + describe(change.path[1])
                        + (change.before.has_value() ? " held" : ""));
            });
        }
        ~Credits() { model::remove_change_listener(listener); }

        static std::string describe(Key link)
        {
            auto value = link.resolve();
            const model::KeyPair* pair = value ? std::get_if<model::KeyPair>(&*value) : nullptr;
            if (!pair)
                return "?";
            return std::to_string(pair->first.word()) + "-" + std::to_string(pair->second.word());
        }
    };

    TEST(Relations, RemovingAnOwnerOfAnOrderedJoinUnlinksItAndCascadesToTargetsLinkedOnlyToIt)
    {
        Library lib(DeleteRule::Nullify);
        lib.load_all();
        Credits credits(lib, DeleteRule::Cascade);
        credits.links.upsert_records({ Credit { 1, 11, 1.0 } }); // the other link is only in the file
        EXPECT_EQ(
            words(credits.join->partners(Key(1), WiredJoin::Side::Owner)), (std::vector<uint64_t> { 11, 10 }))
            << "by position";
        EXPECT_EQ(words(credits.join->partners(Key(11), WiredJoin::Side::Target)),
            (std::vector<uint64_t> { 1, 2 }));
        EXPECT_EQ(credits.join->position(Key(1), Key(10)), 2.0) << "from the file";
        {
            InTransaction open;
            lib.remove_artist(1);
        }
        // Each link is removed under its label, the one only in the file loaded first. The album that
        // goes unlinks its own links as well: the link store here is not persisted, so the file's
        // (1, 10) is not known to be going and is removed a second time.
        EXPECT_EQ(credits.link_changes,
            (std::vector<std::string> { "unlink 1-11 held", "unlink 1-10 held", "unlink 1-10 held" }));
        EXPECT_FALSE(credits.links.contains(WiredJoin::link_key(Key(1), Key(10))));
        EXPECT_FALSE(lib.albums().contains(Key(10))) << "linked only to the removed artist";
        EXPECT_TRUE(lib.albums().contains(Key(11))) << "also linked to another artist";
        EXPECT_TRUE(lib.albums().contains(Key(12)));
        EXPECT_EQ(lib.container->last_error(), std::nullopt);
    }

    TEST(Relations, APositionChangeOfALinkDropsBothEndsAndPublishesThem)
    {
        Library lib(DeleteRule::Nullify);
        Credits credits(lib, DeleteRule::Nullify);
        Published published(lib.artists().collection_key(), lib.albums().collection_key());
        credits.links.upsert_records({ Credit { 2, 12, 1.0 } });
        Key link = WiredJoin::link_key(Key(2), Key(12));
        EXPECT_EQ(words(credits.join->partners(Key(2), WiredJoin::Side::Owner)),
            (std::vector<uint64_t> { 11, 12 }));
        auto position = model::RecordRef<Credit>::of(credits.links, link)
                            .field("position", model::member_field<&Credit::position>());
        EXPECT_EQ(
            words(credits.join->partners(Key(12), WiredJoin::Side::Target)), std::vector<uint64_t> { 2 });
        credits.links.set_field(position, 0.5);
        EXPECT_EQ(published.lines, (std::vector<std::string> { "artists:2:credits", "albums:12:credited" }));
        EXPECT_EQ(credits.join->targets_by_owner.borrow()->count(Key(2)), 0u);
        EXPECT_EQ(credits.join->owners_by_target.borrow()->count(Key(12)), 0u);
        EXPECT_EQ(words(credits.join->partners(Key(2), WiredJoin::Side::Owner)),
            (std::vector<uint64_t> { 11, 12 }));
        published.lines.clear();
        Key note[] = { credits.links.collection_key(), link, Key(model::field_key("note")) };
        model::publish_changes(note, "note");
        EXPECT_EQ(credits.join->targets_by_owner.borrow()->count(Key(2)), 1u) << "another field of the link";
        EXPECT_TRUE(published.lines.empty());
    }

    TEST(Relations, WithoutALiveContainerNothingIsReadOrCached)
    {
        WiredLink link;
        link.relation = LinkRelation { "artists", "albums", "id", "albums", "id", "artist_id", "artist_id" };
        link.target_table = "\"albums\"";
        EXPECT_TRUE(link.targets_of(Key(1)).empty());
        EXPECT_TRUE(link.targets_by_owner.borrow()->empty());
        EXPECT_EQ(link.owner_of_target(Key(10)), std::nullopt);
        WiredJoin join;
        join.join_table = "\"credits\"";
        join.ordered = true;
        EXPECT_TRUE(join.partners(Key(1), WiredJoin::Side::Owner).empty());
        EXPECT_TRUE(join.targets_by_owner.borrow()->empty());
        EXPECT_EQ(join.position(Key(1), Key(2)), 0.0);
    }

    TEST(Relations, ACommitReReadsWhatMaintenanceAskedForAndDropsThoseCaches)
    {
        Library lib(DeleteRule::Cascade);
        lib.load_all();
        EXPECT_EQ(words(lib.link->targets_of(Key(2))), std::vector<uint64_t> { 12 });
        lib.remove_artist(1);
        EXPECT_EQ(lib.container->reread_requests(), std::vector<std::string> { "albums" });
        ASSERT_TRUE(lib.container->commit());
        EXPECT_TRUE(lib.container->reread_requests().empty());
        EXPECT_TRUE(lib.link->targets_by_owner.borrow()->empty())
            << "the albums' caches went with the re-read";
        EXPECT_EQ(sqlite3_cli(lib.file, "PRAGMA foreign_key_check;"), "");
        EXPECT_EQ(sqlite3_cli(lib.file, "SELECT count(*) FROM artists WHERE id = 1;"), "0\n");
    }

    TEST(Relations, AWiredLinkIsARelationQueriesCanTraverse)
    {
        Library lib(DeleteRule::Nullify);
        Query query = Query {}.filter(Predicate::related(
            Quantifier::Any, 0, "artists", "albums", "albums", Predicate::gt("rank", SqlValue::real(1.5))));
        auto statement = keys_sql(lib.container->catalog(), "artists", query);
        ASSERT_TRUE(statement) << statement.error().display();
        auto rows = lib.container->query_rows(statement->sql, statement->params);
        ASSERT_TRUE(rows) << rows.error().display();
        std::string keys;
        for (const Values& row : *rows)
            keys += std::to_string(*row.at(0).as_int()) + "\n";
        EXPECT_EQ(keys,
            sqlite3_cli(lib.file, "SELECT DISTINCT artist_id FROM albums WHERE rank > 1.5 ORDER BY 1;"));
        EXPECT_EQ(keys, "1\n");

        Library unwired(DeleteRule::Nullify);
        unwired.container = nullptr;
        auto opened = ModelContainer::open(
            DatabaseConfig::at_path(unwired.file), ContainerSchema().model<Artist>().model<Album>());
        ASSERT_TRUE(opened);
        auto refused = keys_sql((*opened)->catalog(), "artists", query);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().display(), "`artists.albums` is not a wired relation of this container");
    }

}
}

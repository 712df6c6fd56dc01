#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <pthread.h>

#include <gtest/gtest.h>

#include <zub/testing/parking.hpp>
#include <zub/testing/processes.hpp>
#include <zub/testing/support.hpp>

#include "pages/query/engine.hpp"
#include "persistence/collections.hpp"

namespace vitrello::pages::query {
namespace {

    using namespace std::chrono_literals;
    using zub::Waker;
    using zub::persistence::ErrorKind;
    using zub::persistence::WorkerContext;

    // Blocks the test thread until a poll-based source answers, as the page's task would wait.
    class Wait {
    public:
        template <class Poll> auto until(Poll poll)
        {
            return zub::testing::poll_parked(std::move(poll), 30s);
        }
        template <class T> DbResult<T> reply(zub::ReplyReceiver<DbResult<T>>& receiver)
        {
            auto out = until([&](const Waker& waker) { return receiver.poll(waker); });
            if (!out)
                return zub::persistence::fail(ErrorKind::Closed, "reply dropped");
            return std::move(*out);
        }
        template <class T> DbResult<T> reply(zub::ReplyReceiver<DbResult<T>>&& receiver)
        {
            return reply(receiver);
        }
        // The next value a slot publishes (none when it closes first).
        template <class T> std::optional<typename WatchSlot<T>::Published> next(WatchSlot<T>& slot)
        {
            using Published = typename WatchSlot<T>::Published;
            return until([&](const Waker& waker) -> std::optional<std::optional<Published>> {
                if (auto value = slot.poll(waker))
                    return std::optional<Published>(std::move(*value));
                if (slot.is_closed())
                    return std::optional<Published>();
                return std::nullopt;
            });
        }
    };

    // A job that holds the worker until the test lets it go, and says when it has started.
    struct Latch {
        std::promise<void> open;
        std::shared_future<void> opened = open.get_future().share();
        std::shared_ptr<std::promise<void>> started = std::make_shared<std::promise<void>>();
        std::future<void> running = started->get_future();
        auto job()
        {
            return [opened = opened, started = started](WorkerContext&) -> DbResult<bool> {
                started->set_value();
                opened.wait();
                return true;
            };
        }
    };

    Engine open_engine(size_t capacity = zub::persistence::WORKER_QUEUE_CAPACITY)
    {
        auto opened = Engine::open(capacity);
        if (!opened)
            throw std::runtime_error(opened.error().display());
        return std::move(*opened);
    }

    // What the worker's database and store hold, read by a job on the worker.
    struct Census {
        std::string thread;
        int64_t rows { 0 };
        size_t resident { 0 };
        uint64_t capacity { 0 };
        size_t watches { 0 };
        uint64_t revision { 0 };
    };

    // Read by a job of a later batch than every job submitted before: a reply comes before its
    // batch's commit and watch pass, which have run by then.
    Census census(Engine& engine)
    {
        Wait wait;
        auto probe
            = engine.submit<size_t>([](WorkerContext& context) -> DbResult<size_t> { return context.batch; });
        size_t after = wait.reply(probe).value();
        for (;;) {
            auto reply = engine.submit<std::optional<Census>>(
                [after](WorkerContext& context) -> DbResult<std::optional<Census>> {
                    if (context.batch <= after)
                        return std::optional<Census>();
                    Census out;
                    char name[32] = {};
                    pthread_getname_np(pthread_self(), name, sizeof name);
                    out.thread = name;
                    auto rows = context.container.query_rows("SELECT count(*) FROM tracks", {});
                    if (!rows)
                        return zub::Err { rows.error() };
                    out.rows = *rows->front()[0].as_int();
                    out.resident = context.container.store<Track>().len();
                    out.capacity = context.container.record_capacity();
                    out.watches = context.watches.size();
                    out.revision = context.revision;
                    return std::optional<Census>(out);
                });
            DbResult<std::optional<Census>> answer = wait.reply(reply);
            if (!answer)
                throw std::runtime_error(answer.error().display());
            if (*answer)
                return **answer;
        }
    }

    TEST(QueryEngine, TheSeedGivesTheSameTenThousandTracksEveryTime)
    {
        std::vector<Track> tracks = generate_tracks("seed", SEEDED_TRACKS);
        ASSERT_EQ(tracks.size(), 10000u);
        EXPECT_EQ(tracks, generate_tracks("seed", SEEDED_TRACKS));
        EXPECT_NE(tracks, generate_tracks("other", SEEDED_TRACKS)) << "the seed text decides";
        size_t starred = 0;
        for (size_t i = 0; i < tracks.size(); ++i) {
            EXPECT_EQ(tracks[i].id, i + 1);
            EXPECT_TRUE(tracks[i].lat >= -60.0 && tracks[i].lat <= 70.0) << tracks[i].lat;
            EXPECT_TRUE(tracks[i].lon >= -180.0 && tracks[i].lon < 180.0) << tracks[i].lon;
            EXPECT_TRUE(tracks[i].title.ends_with(" " + std::to_string(i + 1))) << tracks[i].title;
            starred += tracks[i].starred ? 1 : 0;
        }
        EXPECT_GT(starred, 700u);
        EXPECT_LT(starred, 1300u) << "about one in ten";
    }

    TEST(QueryEngine, TheStarredFilterComparesTheColumnWithTheBooleanValue)
    {
        EXPECT_EQ(query_bool(true), zub::model::SqlValue::integer(1));
        EXPECT_EQ(query_bool(false), zub::model::SqlValue::integer(0));
        EXPECT_EQ(query_bool(true).kind(), zub::model::SqlValue::Kind::Int);

        Engine engine = open_engine();
        Wait wait;
        struct Seen {
            TrackQueryResult starred;
            int64_t counted { 0 };
        };
        auto reply = engine.submit<Seen>([](WorkerContext& context) -> DbResult<Seen> {
            Seen out;
            TrackQuery only_starred;
            only_starred.starred_only = true;
            auto read = read_tracks(context.container, only_starred);
            if (!read)
                return zub::Err { read.error() };
            out.starred = std::move(*read);
            auto rows = context.container.query_rows("SELECT count(*) FROM tracks WHERE starred", {});
            if (!rows)
                return zub::Err { rows.error() };
            out.counted = *rows->front()[0].as_int();
            return out;
        });
        DbResult<Seen> seen = wait.reply(reply);
        ASSERT_TRUE(seen) << seen.error().display();
        EXPECT_GT(seen->counted, 0);
        EXPECT_EQ(seen->starred.matching, uint64_t(seen->counted))
            << "as many as a count(*) over the same database";
        EXPECT_EQ(
            seen->starred.tracks.size(), std::min<uint64_t>(TrackQuery {}.limit, uint64_t(seen->counted)));
        for (const Track& track : seen->starred.tracks)
            EXPECT_TRUE(track.starred) << track.id;
    }

    // The sqlite3 program's answer to `sql` on a database file, one row a line.
    std::string sqlite3(const std::string& file, const std::string& sql)
    {
        zub::testing::CommandResult result
            = zub::testing::run_tool({ "sqlite3", "-batch", file }, sql + "\n");
        EXPECT_EQ(result.status, 0) << sql;
        return result.output;
    }

    // A read's tracks as sqlite3 prints them: "id|plays", one a line.
    std::string printed(const TrackQueryResult& result)
    {
        std::string out;
        for (const Track& track : result.tracks)
            out += std::to_string(track.id) + "|" + std::to_string(track.plays) + "\n";
        return out;
    }

    // The first line where two listings differ, both sides shown; empty when they are the same.
    std::string first_difference(const std::string& ours, const std::string& theirs)
    {
        size_t at = 0, line = 1;
        while (at < ours.size() || at < theirs.size()) {
            size_t ours_end = std::min(ours.find('\n', at), ours.size());
            size_t theirs_end = std::min(theirs.find('\n', at), theirs.size());
            std::string left = at < ours.size() ? ours.substr(at, ours_end - at) : "(end)";
            std::string right = at < theirs.size() ? theirs.substr(at, theirs_end - at) : "(end)";
            if (left != right)
                return "line " + std::to_string(line) + ": " + left + " here, " + right + " in sqlite3";
            at = ours_end + 1;
            ++line;
        }
        return {};
    }

    // Copies the worker's database to `file` for sqlite3 to read on its own; the error's text, or
    // nothing.
    std::string copy_database(Engine& engine, const std::string& file)
    {
        Wait wait;
        auto copied = engine.submit<bool>([file](WorkerContext& context) -> DbResult<bool> {
            const zub::model::SqlValue path[] = { zub::model::SqlValue::text(file) };
            auto done = context.container.query_rows("VACUUM INTO ?", path);
            if (!done)
                return zub::Err { done.error() };
            return true;
        });
        DbResult<bool> made = wait.reply(copied);
        return made ? std::string() : made.error().display();
    }

    TEST(QueryEngine, AReadAnswersEveryMatchUpToItsLimitWhateverTheStoreHoldsAlready)
    {
        Engine engine = open_engine();
        Wait wait;
        zub::testing::TempDir dir;
        const std::string copy = dir.file("tracks.db");
        ASSERT_EQ(copy_database(engine, copy), "");
        const uint64_t starred = std::stoull(sqlite3(copy, "SELECT count(*) FROM tracks WHERE starred;"));
        ASSERT_GT(starred, RESIDENT_TRACKS / 4) << "enough starred tracks to push the store past its slack";
        ASSERT_LT(starred, RESIDENT_TRACKS);

        struct Case {
            bool starred_only;
            uint64_t limit;
        };
        // In this order on one engine, so that later reads find some of their tracks in memory
        // and load the others; the unfiltered reads ask for more tracks than the store keeps.
        const Case cases[] = { { true, 0 }, { true, 1 }, { true, 100 }, { true, starred },
            { true, starred + 1 }, { true, 10000 }, { false, 0 }, { false, 100 },
            { false, RESIDENT_TRACKS + 952 }, { false, 10000 }, { false, 10001 }, { true, starred } };
        auto reply = engine.submit<std::vector<TrackQueryResult>>(
            [&cases](WorkerContext& context) -> DbResult<std::vector<TrackQueryResult>> {
                std::vector<TrackQueryResult> out;
                for (const Case& c : cases) {
                    TrackQuery query;
                    query.starred_only = c.starred_only;
                    query.limit = c.limit;
                    auto read = read_tracks(context.container, query);
                    if (!read)
                        return zub::Err { read.error() };
                    out.push_back(std::move(*read));
                }
                return out;
            });
        DbResult<std::vector<TrackQueryResult>> reads = wait.reply(reply);
        ASSERT_TRUE(reads) << reads.error().display();
        ASSERT_EQ(reads->size(), std::size(cases));
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            const TrackQueryResult& read = (*reads)[i];
            const std::string filter = c.starred_only ? " WHERE starred" : "";
            SCOPED_TRACE(::testing::Message()
                << "case " << i << (c.starred_only ? ": starred" : ": all") << ", limit " << c.limit);
            const uint64_t matching = c.starred_only ? starred : 10000;
            EXPECT_EQ(read.matching, matching) << "sqlite3 counts as many";
            EXPECT_EQ(read.tracks.size(), std::min(c.limit, matching)) << "every match up to the limit";
            EXPECT_EQ(first_difference(printed(read),
                          sqlite3(copy,
                              "SELECT id, plays FROM tracks" + filter + " ORDER BY plays DESC, id LIMIT "
                                  + std::to_string(c.limit) + ";")),
                "")
                << "the same tracks in the same order as sqlite3 lists them";
            EXPECT_GE(read.resident, read.tracks.size());
        }
    }

    TEST(QueryEngine, PageSizedReadsOverSlidingWindowsEachAnswerTheirHundredTracks)
    {
        Engine engine = open_engine();
        Wait wait;
        zub::testing::TempDir dir;
        const std::string copy = dir.file("tracks.db");
        ASSERT_EQ(copy_database(engine, copy), "");

        // Each window overlaps the one before, so a read finds part of its tracks in memory and
        // loads the rest; a few dozen of them take the store past its capacity and slack again and
        // again, as a user panning the map would.
        std::vector<GeoBox> windows;
        for (int step = 0; step < 60; ++step)
            windows.push_back(GeoBox { -60.0, 70.0, -180.0 + 5.0 * step, -150.0 + 5.0 * step });
        auto reply = engine.submit<std::vector<TrackQueryResult>>(
            [&windows](WorkerContext& context) -> DbResult<std::vector<TrackQueryResult>> {
                std::vector<TrackQueryResult> out;
                for (const GeoBox& window : windows) {
                    TrackQuery query;
                    query.box = window;
                    auto read = read_tracks(context.container, query);
                    if (!read)
                        return zub::Err { read.error() };
                    out.push_back(std::move(*read));
                }
                return out;
            });
        DbResult<std::vector<TrackQueryResult>> reads = wait.reply(reply);
        ASSERT_TRUE(reads) << reads.error().display();
        ASSERT_EQ(reads->size(), windows.size());
        for (size_t i = 0; i < windows.size(); ++i) {
            const GeoBox& w = windows[i];
            SCOPED_TRACE(
                ::testing::Message() << "window " << i << ": lon " << w.min_lon << " to " << w.max_lon);
            const std::string where = " WHERE lat BETWEEN " + std::to_string(w.min_lat) + " AND "
                + std::to_string(w.max_lat) + " AND lon BETWEEN " + std::to_string(w.min_lon) + " AND "
                + std::to_string(w.max_lon);
            EXPECT_EQ(std::to_string((*reads)[i].matching) + "\n",
                sqlite3(copy, "SELECT count(*) FROM tracks" + where + ";"));
            EXPECT_EQ((*reads)[i].tracks.size(), 100u);
            EXPECT_EQ(
                first_difference(printed((*reads)[i]),
                    sqlite3(copy,
                        "SELECT id, plays FROM tracks" + where + " ORDER BY plays DESC, id LIMIT 100;")),
                "");
        }
    }

    TEST(QueryEngine, OpensItsSeededInMemoryDatabaseOnItsOwnThread)
    {
        Engine engine = open_engine();
        Census seen = census(engine);
        EXPECT_EQ(seen.thread, "zub-persistence");
        EXPECT_EQ(seen.rows, 10000) << "every seeded track is in the database before the first job";
        EXPECT_EQ(seen.capacity, RESIDENT_TRACKS);
        EXPECT_EQ(seen.resident, RESIDENT_TRACKS) << "the store keeps only its share in memory";
    }

    TEST(QueryEngine, ARefusedCapacityAndAFullQueue)
    {
        auto refused = Engine::open(0);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, ErrorKind::Busy);
        EXPECT_EQ(refused.error().message, "worker capacity must be positive");

        Engine engine = open_engine(2);
        Latch latch;
        auto held = engine.submit<bool>(latch.job());
        ASSERT_EQ(latch.running.wait_for(30s), std::future_status::ready);
        auto first = engine.submit<bool>([](WorkerContext&) -> DbResult<bool> { return true; });
        auto second = engine.submit<bool>([](WorkerContext&) -> DbResult<bool> { return true; });
        auto third = engine.submit<bool>([](WorkerContext&) -> DbResult<bool> { return true; });
        Wait wait;
        DbResult<bool> refusal = wait.reply(third);
        ASSERT_FALSE(refusal);
        EXPECT_EQ(refusal.error().kind, ErrorKind::Busy);
        EXPECT_EQ(refusal.error().message, "database worker queue is full");
        latch.open.set_value();
        EXPECT_TRUE(wait.reply(held));
        EXPECT_TRUE(wait.reply(first));
        EXPECT_TRUE(wait.reply(second));
        EXPECT_FALSE(engine.is_closed());
    }

    TEST(QueryEngine, AWatchPublishesItsFirstResultAndThenOnlyChanges)
    {
        Engine engine = open_engine();
        auto slot = std::make_shared<WatchSlot<TrackQueryResult>>();
        TrackQuery query;
        query.search = "Moon";
        query.box = GeoBox { -30.0, 30.0, -90.0, 90.0 };
        query.limit = 5;
        Request<void> registered = engine.watch(query, slot);
        Wait wait;
        ASSERT_TRUE(wait.reply(registered.reply));
        auto first = wait.next(*slot);
        ASSERT_TRUE(first && first->value) << (first ? first->value.error().display()
                                                     : "closed: "
                    + (engine.exit_error() ? engine.exit_error()->display() : std::string("cleanly")));
        EXPECT_EQ(first->revision, 0u);
        const TrackQueryResult& result = *first->value;
        ASSERT_EQ(result.tracks.size(), 5u);
        for (const Track& track : result.tracks) {
            EXPECT_NE(track.title.find("Moon"), std::string::npos) << track.title;
            EXPECT_TRUE(std::abs(track.lat) <= 30.0 && std::abs(track.lon) <= 90.0);
        }
        // Every seeded track is checked here, the same way, for the count.
        uint64_t expected = 0;
        for (const Track& track : generate_tracks("seed", SEEDED_TRACKS))
            expected += track.title.find("Moon ") != std::string::npos && std::abs(track.lat) <= 30.0
                && std::abs(track.lon) <= 90.0;
        EXPECT_EQ(result.matching, expected);
        EXPECT_GE(result.resident, RESIDENT_TRACKS);
        EXPECT_LE(result.resident, RESIDENT_TRACKS + 256) << "loads grow the store by at most its slack";

        // A track outside the query changes no watched row: once it is in memory (its first load
        // changes the resident count the result carries), starring it publishes nothing.
        uint32_t outside = 0;
        for (const Track& track : generate_tracks("seed", SEEDED_TRACKS))
            if (track.title.find("Moon") == std::string::npos && std::abs(track.lat) > 40.0) {
                outside = track.id;
                break;
            }
        ASSERT_TRUE(wait.reply(engine.toggle_starred(outside)));
        EXPECT_EQ(census(engine).revision, 1u);
        (void)slot->poll(Waker());
        ASSERT_TRUE(wait.reply(engine.toggle_starred(outside)));
        EXPECT_EQ(census(engine).revision, 2u) << "the edit committed and the watch ran again";
        EXPECT_FALSE(slot->poll(Waker())) << "an equal result is not published";

        // Starring a listed track changes its row: published once, at the edit's revision.
        uint32_t listed = result.tracks.front().id;
        bool was_starred = result.tracks.front().starred;
        ASSERT_TRUE(wait.reply(engine.toggle_starred(listed)));
        auto second = wait.next(*slot);
        ASSERT_TRUE(second && second->value) << (second ? second->value.error().display() : "closed");
        EXPECT_EQ(second->revision, 3u);
        EXPECT_EQ(second->value->tracks.front().id, listed);
        EXPECT_EQ(second->value->tracks.front().starred, !was_starred);

        // The page drops its slot: the next pass removes the watch without reading.
        slot.reset();
        ASSERT_TRUE(wait.reply(engine.toggle_starred(listed)));
        EXPECT_EQ(census(engine).watches, 0u);
    }

    TEST(QueryEngine, ARegistrationCancelledBeforeItRunsRegistersNothing)
    {
        Engine engine = open_engine();
        Latch latch;
        auto held = engine.submit<bool>(latch.job());
        auto slot = std::make_shared<WatchSlot<TrackQueryResult>>();
        Request<void> registered = engine.watch(TrackQuery {}, slot);
        registered.cancel();
        latch.open.set_value();
        Wait wait;
        DbResult<void> answer = wait.reply(registered.reply);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().kind, ErrorKind::Cancelled);
        EXPECT_EQ(answer.error().message, "database read cancelled before execution");
        EXPECT_EQ(census(engine).watches, 0u);
        EXPECT_FALSE(slot->poll(Waker()));
    }

    TEST(QueryEngine, APanickingEditIsAnsweredAndRolledBackAndTheWorkerGoesOn)
    {
        Engine engine = open_engine();
        Wait wait;
        auto starred_in_database = [&](uint32_t id) {
            auto reply = engine.submit<int64_t>([id](WorkerContext& context) -> DbResult<int64_t> {
                auto rows = context.container.query_rows("SELECT starred FROM tracks WHERE id = ?",
                    std::vector { zub::model::SqlValue::integer(id) });
                if (!rows)
                    return zub::Err { rows.error() };
                return *rows->front()[0].as_int();
            });
            return wait.reply(reply).value();
        };
        int64_t before = starred_in_database(7);
        auto panicked = engine.edit([](ModelContainer& container) -> DbResult<void> {
            if (auto done = starred_toggle_edit(container, 7); !done)
                return done;
            zub::panic("the edit went wrong after writing");
        });
        DbResult<void> answer = wait.reply(panicked);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().kind, ErrorKind::Panicked);
        EXPECT_EQ(answer.error().message, "database operation panicked");
        EXPECT_EQ(starred_in_database(7), before) << "rolled back";
        EXPECT_FALSE(engine.is_closed());
        ASSERT_TRUE(wait.reply(engine.toggle_starred(7)));
        EXPECT_EQ(starred_in_database(7), 1 - before);
        EXPECT_EQ(census(engine).revision, 1u) << "only the committed edit counts";
    }

    // What the worker's edit history holds, read by a job on the worker.
    struct HistoryState {
        size_t undo { 0 };
        size_t depth { 0 };
        friend bool operator==(const HistoryState&, const HistoryState&) = default;
    };

    HistoryState history_state(Engine& engine)
    {
        Wait wait;
        auto reply = engine.submit<HistoryState>([](WorkerContext&) -> DbResult<HistoryState> {
            std::shared_ptr<zub::model::UndoStack> history = edit_history();
            if (!history)
                return zub::persistence::fail(ErrorKind::Closed, "no history on the worker");
            return HistoryState { history->undo_count(), history->group_depth() };
        });
        return wait.reply(reply).value();
    }

    // A failed edit, by its error or its panic, closes its "edit" group and leaves no entry for the
    // change it rolled back; the committed edit before it stays the one step to undo.
    TEST(QueryEngine, AFailedEditClosesItsGroupAndLeavesNoUndoStep)
    {
        struct Case {
            const char* name;
            bool panics;
        };
        for (const Case& c :
            { Case { "an error after writing", false }, Case { "a panic after writing", true } }) {
            Engine engine = open_engine();
            Wait wait;
            auto on_worker = engine.submit<bool>(
                [](WorkerContext&) -> DbResult<bool> { return edit_history() != nullptr; });
            EXPECT_TRUE(wait.reply(on_worker).value_or(false)) << "the worker thread has the history";
            EXPECT_EQ(edit_history(), nullptr);
            ASSERT_TRUE(wait.reply(engine.toggle_starred(3))) << c.name;
            const HistoryState committed = history_state(engine);
            EXPECT_EQ(committed, (HistoryState { 1, 0 })) << c.name;

            bool panics = c.panics;
            DbResult<void> failed
                = wait.reply(engine.edit([panics](ModelContainer& container) -> DbResult<void> {
                      if (auto done = starred_toggle_edit(container, 9); !done)
                          return done;
                      if (panics)
                          zub::panic("the edit went wrong after writing");
                      return zub::persistence::fail(ErrorKind::Schema, "the edit went wrong after writing");
                  }));
            ASSERT_FALSE(failed) << c.name;
            EXPECT_EQ(history_state(engine), committed) << c.name << ": the group is closed and empty";

            // The group is closed, so undo works again, and takes back the committed toggle.
            auto undone = engine.submit<bool>(
                [](WorkerContext&) -> DbResult<bool> { return edit_history()->undo(); });
            EXPECT_TRUE(wait.reply(undone).value_or(false)) << c.name;
            EXPECT_EQ(history_state(engine), (HistoryState { 0, 0 })) << c.name;
        }
    }

    TEST(QueryEngine, APanickingJobFailsEveryWaiterAndLaterSubmissions)
    {
        Engine engine = open_engine();
        Latch latch;
        auto held = engine.submit<bool>(latch.job());
        auto panicking = engine.submit<bool>([](WorkerContext&) -> DbResult<bool> { zub::panic("boom"); });
        auto queued = engine.submit<bool>([](WorkerContext&) -> DbResult<bool> { return true; });
        latch.open.set_value();
        Wait wait;
        EXPECT_TRUE(wait.reply(held));
        for (auto* reply : { &panicking, &queued }) {
            DbResult<bool> answer = wait.reply(*reply);
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error().kind, ErrorKind::Panicked);
            EXPECT_EQ(answer.error().message, "database worker panicked");
        }
        EXPECT_TRUE(engine.is_closed());
        auto later = engine.toggle_starred(1);
        DbResult<void> refused = wait.reply(later);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "database worker panicked");
    }

}
}

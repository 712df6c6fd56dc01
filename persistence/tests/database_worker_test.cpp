#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <pthread.h>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "db_test_support.hpp"
#include "persistence/collections.hpp"
#include <zub/persistence/database_worker.hpp>
#include <zub/testing/parking.hpp>

namespace zub::persistence {
namespace {

    using namespace std::chrono_literals;
    using testing::sqlite3_cli;
    using testing::TempDir;
    using vitrello::Task;

    // Blocks the calling test thread until a poll-based source answers.
    class Wait {
    public:
        template <class Poll> auto until(Poll poll)
        {
            return zub::testing::poll_parked(std::move(poll), 20s);
        }
        template <class T> DbResult<T> reply(ReplyReceiver<DbResult<T>>& receiver)
        {
            auto out = until([&](const Waker& waker) { return receiver.poll(waker); });
            if (!out)
                return fail(ErrorKind::Closed, "reply dropped");
            return std::move(*out);
        }
    };

    // A worker over a file of tasks; its statements are traced, and `gone` is set once its
    // connection has been closed.
    struct TaskWorker {
        std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
        std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
        std::promise<void> closed;
        std::future<void> gone = closed.get_future();
        std::optional<DatabaseWorker> worker;

        explicit TaskWorker(const std::string& file)
        {
            struct Sentinel {
                std::promise<void> closed;
                ~Sentinel() { closed.set_value(); }
            };
            auto sentinel = std::make_shared<Sentinel>();
            sentinel->closed = std::move(closed);
            DatabaseWorker::Options options;
            options.open = [file, mutex = mutex, lines = lines, sentinel]() mutable {
                DatabaseConfig config = DatabaseConfig::at_path(file);
                config.trace = [mutex, lines, sentinel](const std::string& line) {
                    std::lock_guard lock(*mutex);
                    lines->push_back(line);
                };
                sentinel.reset();
                auto opened = ModelContainer::open(std::move(config), ContainerSchema().model<Task>());
                if (opened)
                    (*opened)->set_autosave(false);
                return opened;
            };
            auto started = DatabaseWorker::start(std::move(options));
            EXPECT_TRUE(started) << started.error().display();
            if (started)
                worker.emplace(std::move(*started));
        }
        size_t count_starting(std::string_view prefix)
        {
            std::lock_guard lock(*mutex);
            return size_t(std::count_if(lines->begin(), lines->end(),
                [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
        }
    };

    // A job that holds the worker until the test lets it go.
    struct Latch {
        std::promise<void> open;
        std::shared_future<void> opened = open.get_future().share();
        WorkerJob job()
        {
            return [opened = opened](WorkerContext&) -> DbResult<void> {
                opened.wait();
                return {};
            };
        }
    };

    DbResult<int> add_task_job(WorkerContext& context)
    {
        vitrello::add_task(context.container.store<Task>());
        context.dirty = true;
        return int(context.batch);
    }

    TEST(DatabaseWorker, ServesQueuedJobsInBatchesOfThirtyTwoWithOneCommitEach)
    {
        TempDir dir;
        std::string file = dir.file("worker.db");
        TaskWorker w(file);
        ASSERT_TRUE(w.worker);
        Latch latch;
        ASSERT_TRUE(w.worker->submit_job(latch.job()));
        std::vector<ReplyReceiver<DbResult<int>>> replies;
        for (int i = 0; i < 40; ++i)
            replies.push_back(w.worker->submit<int>(&add_task_job));
        size_t begins_before = w.count_starting("BEGIN");
        latch.open.set_value();
        Wait wait;
        std::map<int, int> per_batch;
        for (auto& reply : replies) {
            DbResult<int> batch = wait.reply(reply);
            ASSERT_TRUE(batch) << batch.error().display();
            ++per_batch[*batch];
        }
        EXPECT_EQ(per_batch, (std::map<int, int> { { 1, 31 }, { 2, 9 } }))
            << "the held job and 31 edits, then the other 9";
        // Once a job runs in a third batch, the second batch's commit is done.
        for (int batch = 0; batch < 3;) {
            auto sync = w.worker->submit<int>([](WorkerContext& c) -> DbResult<int> { return int(c.batch); });
            DbResult<int> seen = wait.reply(sync);
            ASSERT_TRUE(seen);
            batch = *seen;
        }
        EXPECT_EQ(w.count_starting("BEGIN") - begins_before, 2u) << "one commit per batch";
        EXPECT_EQ(sqlite3_cli(file, "SELECT count(*) FROM tasks;"), "40\n");

        // The last handle gone, the worker ends cleanly and closes its connection.
        w.worker.reset();
        EXPECT_EQ(w.gone.wait_for(20s), std::future_status::ready);
    }

    TEST(DatabaseWorker, AJobsErrorEndsItAndTheJobsBehindNeverRun)
    {
        TempDir dir;
        TaskWorker w(dir.file("failing.db"));
        ASSERT_TRUE(w.worker);
        Latch latch;
        ASSERT_TRUE(w.worker->submit_job(latch.job()));
        ASSERT_TRUE(w.worker->submit_job(
            [](WorkerContext&) -> DbResult<void> { return fail(ErrorKind::Busy, "stop here"); }));
        auto ran = std::make_shared<std::atomic<int>>(0);
        std::vector<ReplyReceiver<DbResult<int>>> behind;
        for (int i = 0; i < 2; ++i)
            behind.push_back(
                w.worker->submit<int>([ran](WorkerContext&) -> DbResult<int> { return ++*ran; }));
        latch.open.set_value();
        Wait wait;
        for (auto& reply : behind) {
            DbResult<int> answer = wait.reply(reply);
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error().display(), "Busy: stop here");
        }
        EXPECT_EQ(*ran, 0);
        EXPECT_TRUE(w.worker->is_closed());
        EXPECT_EQ(w.worker->exit_error(), (Error { ErrorKind::Busy, "stop here" }));
        auto later = w.worker->submit<int>([](WorkerContext&) -> DbResult<int> { return 1; });
        DbResult<int> refused = wait.reply(later);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().display(), "Busy: stop here") << "a stopped worker answers with its error";
    }

    TEST(DatabaseWorker, APanickingJobAnswersEveryWaiterAndClosesIt)
    {
        TempDir dir;
        TaskWorker w(dir.file("panic.db"));
        ASSERT_TRUE(w.worker);
        Latch latch;
        ASSERT_TRUE(w.worker->submit_job(latch.job()));
        auto pending = w.worker->submit<int>([](WorkerContext&) -> DbResult<int> { zub::panic("boom"); });
        auto queued = w.worker->submit<int>([](WorkerContext&) -> DbResult<int> { return 1; });
        latch.open.set_value();
        Wait wait;
        for (auto* reply : { &pending, &queued }) {
            DbResult<int> answer = wait.reply(*reply);
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error().kind, ErrorKind::Panicked);
            EXPECT_EQ(answer.error().message, "database worker panicked");
        }
        EXPECT_EQ(uint8_t(ErrorKind::Panicked), 3);
        auto later = w.worker->submit<int>([](WorkerContext&) -> DbResult<int> { return 1; });
        EXPECT_EQ(wait.reply(later).error().message, "database worker panicked");
        EXPECT_EQ(w.gone.wait_for(20s), std::future_status::ready) << "its connection is closed";
    }

    TEST(DatabaseWorker, RefusesWorkFromItsOwnThread)
    {
        TempDir dir;
        TaskWorker w(dir.file("own.db"));
        ASSERT_TRUE(w.worker);
        DatabaseWorker* worker = &*w.worker;
        auto reply = w.worker->submit<std::string>([worker](WorkerContext&) -> DbResult<std::string> {
            DbResult<void> nested = worker->submit_job([](WorkerContext&) -> DbResult<void> { return {}; });
            return nested ? std::string("accepted") : nested.error().message;
        });
        Wait wait;
        EXPECT_EQ(*wait.reply(reply), "a database worker cannot submit work to its own queue");
        EXPECT_FALSE(w.worker->is_closed());
        auto name = w.worker->submit<std::string>([](WorkerContext&) -> DbResult<std::string> {
            char buffer[32] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            return std::string(buffer);
        });
        EXPECT_EQ(*wait.reply(name), "zub-persistence");
    }

    TEST(DatabaseWorker, AFailedOpenIsTheStartsError)
    {
        DatabaseWorker::Options options;
        options.open
            = []() -> DbResult<std::shared_ptr<ModelContainer>> { return fail(ErrorKind::Schema, "no"); };
        auto started = DatabaseWorker::start(std::move(options));
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().display(), "Schema: no");
    }

    // A thread the system refuses: the Driver error (kind 5) with the system's text, and neither the
    // open nor the thread's body ever runs.
    TEST(DatabaseWorker, AThreadTheSystemRefusesIsADriverErrorWithItsText)
    {
        auto opened = std::make_shared<std::atomic<int>>(0);
        auto bodies = std::make_shared<std::atomic<int>>(0);
        DatabaseWorker::Options options;
        options.open = [opened]() -> DbResult<std::shared_ptr<ModelContainer>> {
            opened->fetch_add(1);
            return fail(ErrorKind::Schema, "opened");
        };
        options.starter = [bodies](const char* name, std::function<void()> body) {
            EXPECT_STREQ(name, "zub-persistence");
            bodies->fetch_add(body ? 1 : 0);
            const std::error_code refused = std::make_error_code(std::errc::resource_unavailable_try_again);
            return reactive::ThreadStart(
                zub::Err { reactive::ThreadStartError { refused.value(), refused.message() } });
        };
        auto started = DatabaseWorker::start(std::move(options));
        ASSERT_FALSE(started);
        EXPECT_EQ(uint8_t(started.error().kind), 5);
        EXPECT_EQ(started.error().display(), "Driver: Resource temporarily unavailable");
        EXPECT_EQ(opened->load(), 0);
        EXPECT_EQ(bodies->load(), 1);
    }

    TEST(WorkerWatch, PublishesNewResultsOnlyAndEndsWithItsSlot)
    {
        TempDir dir;
        std::string file = dir.file("watch.db");
        TaskWorker w(file);
        ASSERT_TRUE(w.worker);
        Wait wait;
        auto slot = std::make_shared<WatchSlot<int64_t>>();
        auto read_done = [](ModelContainer& c) -> DbResult<int64_t> {
            auto rows = c.query_rows("SELECT count(*) FROM tasks WHERE done = 1", {});
            if (!rows)
                return zub::Err { rows.error() };
            return *rows->at(0).at(0).as_int();
        };
        auto registered = w.worker->submit<int>(
            [weak = std::weak_ptr(slot), read_done](WorkerContext& context) -> DbResult<int> {
                context.watches.push_back(make_watch<int64_t>(weak, read_done));
                context.changed = true;
                return 0;
            });
        ASSERT_TRUE(wait.reply(registered));
        EXPECT_FALSE(slot->is_closed()) << "the slot stays open while its watch lives";
        // 1: the slot was unlocked when its waker ran, 2: it was still locked.
        auto woken_unlocked = std::make_shared<std::atomic<int>>(0);
        auto recording = [slot_ptr = slot.get(), woken_unlocked](const Waker& inner) {
            return Waker([slot_ptr, woken_unlocked, inner] {
                woken_unlocked->store(slot_ptr->is_unlocked() ? 1 : 2);
                inner.wake();
            });
        };
        auto take
            = [&] { return wait.until([&](const Waker& waker) { return slot->poll(recording(waker)); }); };
        auto first = take();
        ASSERT_TRUE(first.value);
        EXPECT_EQ(*first.value, 0);
        EXPECT_EQ(first.revision, 0u);

        // Waits until a job runs in a batch after `batch`: that batch's commit and watch pass are done.
        auto past = [&](int batch) {
            for (int seen = batch; seen <= batch;) {
                auto sync
                    = w.worker->submit<int>([](WorkerContext& c) -> DbResult<int> { return int(c.batch); });
                seen = *wait.reply(sync);
            }
        };
        auto unwatched = w.worker->submit<int>(&add_task_job); // a task that is not done
        DbResult<int> unwatched_batch = wait.reply(unwatched);
        ASSERT_TRUE(unwatched_batch);
        past(*unwatched_batch);
        auto revision
            = w.worker->submit<int>([](WorkerContext& c) -> DbResult<int> { return int(c.revision); });
        EXPECT_EQ(*wait.reply(revision), 1);
        EXPECT_FALSE(slot->poll(Waker()).has_value()) << "an equal result is not published again";

        EXPECT_FALSE(slot->poll(recording(Waker())).has_value());
        auto done = w.worker->submit<int>([](WorkerContext& c) -> DbResult<int> {
            model::Store<Task> tasks = c.container.store<Task>();
            tasks.set_field(vitrello::task_done(tasks, model::Key(1)), true);
            c.dirty = true;
            return 0;
        });
        ASSERT_TRUE(wait.reply(done));
        auto second = take();
        ASSERT_TRUE(second.value);
        EXPECT_EQ(*second.value, 1);
        EXPECT_EQ(second.revision, 2u);
        for (int i = 0; i < 2000 && woken_unlocked->load() == 0; ++i)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(woken_unlocked->load(), 1) << "the waker runs after the slot's lock is released";

        slot.reset();
        auto again = w.worker->submit<int>(&add_task_job);
        DbResult<int> again_batch = wait.reply(again);
        ASSERT_TRUE(again_batch);
        past(*again_batch);
        auto count
            = w.worker->submit<size_t>([](WorkerContext& c) -> DbResult<size_t> { return c.watches.size(); });
        EXPECT_EQ(*wait.reply(count), 0u) << "a dropped slot ends its watch";
    }

}
}

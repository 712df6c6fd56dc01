#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <zub/core/dialogs/present.hpp>
#include <zub/core/runtime/event_pump.hpp>
#include <zub/core/runtime/tasks.hpp>
#include <zub/core/tree/node_id.hpp>
#include <zub/localization/localizer.hpp>
#include <zub/pieces/dialogs.hpp>
#include <zub/reactive/signal.hpp>
#include <zub/testing/support.hpp>

#include <zub/testing/piece_fixture.hpp>

namespace zub::pieces::testing {
namespace {

    using zub::core::Answer;
    using zub::core::ButtonRole;
    using zub::core::PresentSpec;
    namespace fs = std::filesystem;

    std::string file_text(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::vector<uint8_t> bytes_of(std::string_view text)
    {
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    // Polls requests by hand with a waker that counts its wakes, and answers them as the native
    // side would, through the presentation registry.
    class Dialogs : public PieceTest {
    protected:
        void SetUp() override
        {
            PieceTest::SetUp();
            ASSERT_TRUE(zub::core::set_dialog_mode(zub::core::DialogMode::Native));
        }

        Waker counting_waker()
        {
            return Waker([this] { ++wakes; });
        }

        // The presentation the headless backend was asked to show last, and its id.
        std::optional<std::pair<uint64_t, PresentSpec>> shown() const
        {
            if (toolkit->dialogs.size() == shown_before)
                return std::nullopt;
            return toolkit->dialogs.back();
        }

        // Polls until the request presented, answers it and polls it to its result.
        template <class T> T answer_with(DialogRequest<T>& request, Answer answer)
        {
            Waker waker = counting_waker();
            EXPECT_FALSE(request.poll(waker));
            auto presented = shown();
            EXPECT_TRUE(presented);
            if (!presented)
                return T {};
            const int before = wakes;
            zub::core::deliver_answer(presented->first, std::move(answer));
            EXPECT_EQ(wakes, before + 1) << "the answer wakes the waiting task";
            std::optional<T> result = request.poll(waker);
            EXPECT_TRUE(result);
            return result ? std::move(*result) : T {};
        }

        size_t shown_before { 0 };
        int wakes { 0 };
    };

    TEST_F(Dialogs, AnAlertSendsCancelThenConfirmAndIsTrueOnlyForTheConfirmButton)
    {
        PresentSpec plain = Alert("Delete the note?").message("It cannot be restored.").spec();
        ASSERT_TRUE(std::holds_alternative<PresentSpec::Alert>(plain.content));
        const auto& alert = std::get<PresentSpec::Alert>(plain.content);
        EXPECT_EQ(alert.title, "Delete the note?");
        EXPECT_EQ(alert.message, std::optional<std::string>("It cannot be restored."));
        ASSERT_EQ(alert.buttons.size(), 2u);
        EXPECT_EQ(alert.buttons[0],
            (zub::core::AlertButton { zub::localization::localize("zub_cancel"), ButtonRole::Cancel }));
        EXPECT_EQ(alert.buttons[1],
            (zub::core::AlertButton { zub::localization::localize("zub_ok"), ButtonRole::Default }));

        const auto destructive = std::get<PresentSpec::Alert>(
            Alert("Delete?").confirm_label("Delete").destructive().spec().content);
        EXPECT_EQ(destructive.buttons[1], (zub::core::AlertButton { "Delete", ButtonRole::Destructive }));
        EXPECT_EQ(destructive.message, std::nullopt);

        struct Case {
            const char* name;
            bool destructive;
            Answer answer;
            bool confirmed;
        } cases[] = {
            { "confirm", false, Answer::chosen(1), true },
            { "confirm of a destructive alert", true, Answer::chosen(1), true },
            { "cancel", false, Answer::chosen(0), false },
            { "cancel of a destructive alert", true, Answer::chosen(0), false },
            { "an index past the buttons", false, Answer::chosen(2), false },
            { "dismissed", false, Answer::dismissed(), false },
            { "a text answer", false, Answer::entered("1"), false },
            { "a file answer", false, Answer::chose_files({ "/x" }), false },
        };
        for (const Case& c : cases) {
            Alert alert("Go?");
            DialogRequest<bool> request = c.destructive ? std::move(alert).destructive().into_request()
                                                        : std::move(alert).into_request();
            shown_before = toolkit->dialogs.size();
            EXPECT_EQ(answer_with(request, c.answer), c.confirmed) << c.name;
        }
    }

    TEST_F(Dialogs, APromptAnswersItsTextEvenWhenEmptyAndNoneWhenCancelled)
    {
        const auto prompt = std::get<PresentSpec::Prompt>(
            Prompt("Rename").placeholder("Name").text("draft").message("A new name").spec().content);
        EXPECT_EQ(prompt,
            (PresentSpec::Prompt { "Rename", "Name", "draft", zub::localization::localize("zub_ok"),
                zub::localization::localize("zub_cancel"), "A new name" }));

        struct Case {
            const char* name;
            Answer answer;
            std::optional<std::string> text;
        } cases[] = {
            { "typed text", Answer::entered("Groceries"), "Groceries" },
            { "an empty entry confirmed", Answer::entered(""), "" },
            { "cancelled", Answer::dismissed(), std::nullopt },
            { "a button answer", Answer::chosen(1), std::nullopt },
            { "a file answer", Answer::chose_files({ "/x" }), std::nullopt },
        };
        for (const Case& c : cases) {
            auto request = Prompt("Name?").into_request();
            shown_before = toolkit->dialogs.size();
            EXPECT_EQ(answer_with(request, c.answer), c.text) << c.name;
        }
    }

    TEST_F(Dialogs, OpenPanelsAnswerTheFirstFileOrAllOfThemInOrder)
    {
        const auto panel = std::get<PresentSpec::OpenFiles>(
            OpenPanel().filter("Images", { "png", "jpg" }).filter("Text", { "txt" }).spec(true).content);
        EXPECT_EQ(panel.title, zub::localization::localize("zub_open"));
        EXPECT_EQ(panel.filters,
            (std::vector<FileFilter> { { "Images", { "png", "jpg" } }, { "Text", { "txt" } } }));

        const std::vector<std::string> three { "/a/one.txt", "/a/two.txt", "file:///a/three.txt" };
        struct Case {
            const char* name;
            Answer answer;
            std::optional<std::string> first;
            std::vector<std::string> all;
        } cases[] = {
            { "three files", Answer::chose_files(three), three[0], three },
            { "no files", Answer::chose_files({}), std::nullopt, {} },
            { "cancelled", Answer::dismissed(), std::nullopt, {} },
            { "a text answer", Answer::entered("/a"), std::nullopt, {} },
            { "a button answer", Answer::chosen(0), std::nullopt, {} },
        };
        for (const Case& c : cases) {
            auto one = OpenPanel().into_request();
            shown_before = toolkit->dialogs.size();
            EXPECT_EQ(answer_with(one, c.answer), c.first) << c.name;
            EXPECT_FALSE(std::get<PresentSpec::OpenFiles>(shown()->second.content).allow_several) << c.name;

            auto many = OpenPanel().into_request_many();
            shown_before = toolkit->dialogs.size();
            EXPECT_EQ(answer_with(many, c.answer), c.all) << c.name;
            EXPECT_TRUE(std::get<PresentSpec::OpenFiles>(shown()->second.content).allow_several) << c.name;
        }
    }

    TEST_F(Dialogs, NothingIsShownUntilTheFirstPollAndTextsAreTheOnesOfTheBuild)
    {
        // The presentations are the process's: earlier tests may leave theirs waiting.
        const size_t pending_before = zub::core::pending_presentation_count();
        auto count = zub::reactive::Signal<int>::create(1);
        int evaluations = 0;
        auto title = [&] {
            ++evaluations;
            return "Item " + std::to_string(count.get());
        };
        std::optional<DialogRequest<bool>> never = Alert(title).into_request();
        EXPECT_EQ(evaluations, 1) << "evaluated once, when given";
        count.set(2);
        zub::reactive::drain_effects();
        never.reset();
        EXPECT_TRUE(toolkit->dialogs.empty()) << "a request dropped unpolled shows nothing";
        EXPECT_EQ(zub::core::pending_presentation_count(), pending_before);

        DialogRequest<bool> request = Alert(title).into_request();
        EXPECT_TRUE(toolkit->dialogs.empty()) << "made, not yet polled";
        Waker waker = counting_waker();
        EXPECT_FALSE(request.poll(waker));
        ASSERT_EQ(toolkit->dialogs.size(), 1u);
        EXPECT_EQ(std::get<PresentSpec::Alert>(toolkit->dialogs[0].second.content).title, "Item 2");
        EXPECT_FALSE(request.poll(waker)) << "waiting";
        EXPECT_EQ(toolkit->dialogs.size(), 1u) << "presented once";
        zub::core::deliver_answer(toolkit->dialogs[0].first, Answer::chosen(1));
        EXPECT_EQ(request.poll(waker), std::optional<bool>(true));
        EXPECT_EQ(evaluations, 2);
        EXPECT_THROW(request.poll(waker), zub::Panic) << "a completed request is not polled again";
    }

    TEST_F(Dialogs, AnAwaitedRequestCompletesTheTaskWithTheMappedAnswer)
    {
        Jobs::install();
        std::optional<std::string> got;
        bool done = false;
        auto task = [](std::optional<std::string>& out, bool& finished) -> zub::LocalTask {
            out = co_await Prompt("Name?").into_request();
            finished = true;
        };
        uint64_t id = zub::core::spawn_task(task(got, done));
        ASSERT_EQ(toolkit->dialogs.size(), 1u) << "the task's first poll presents it";
        EXPECT_FALSE(done);
        zub::core::post_event(zub::core::WINDOW_ROOT_KEY,
            zub::core::presentation_answer_event(toolkit->dialogs[0].first, Answer::entered("Ada")));
        zub::core::pump_events();
        Jobs::run(Jobs::main());
        EXPECT_TRUE(done);
        EXPECT_EQ(got, std::optional<std::string>("Ada"));
        EXPECT_TRUE(zub::core::task_finished(id));
    }

    // Save panels stage their bytes in the private folder the test points XDG_RUNTIME_DIR at.
    class SavePanels : public Dialogs {
    protected:
        void SetUp() override
        {
            Dialogs::SetUp();
            zub::log::init_logging();
            runtime.emplace("XDG_RUNTIME_DIR", scratch.path().string());
        }
        void TearDown() override
        {
            runtime.reset();
            Dialogs::TearDown();
        }

        std::vector<fs::path> staged_files() const
        {
            std::vector<fs::path> found;
            for (const auto& entry : fs::directory_iterator(scratch.path()))
                found.push_back(entry.path());
            return found;
        }

        zub::testing::TempDir scratch;
        zub::testing::TempDir destination;
        std::optional<zub::testing::ScopedEnv> runtime;
    };

    TEST_F(SavePanels, TheBytesAreStagedPrivatelyUnderTheSafeNameWhileThePanelSuggestsTheNameAsGiven)
    {
        const std::string prefix = "zub-save-" + std::to_string(::getpid()) + "-";
        struct Case {
            const char* name;
            std::optional<std::string> suggested;
            std::string suffix;
            std::string panel_name;
        } cases[] = {
            { "a space becomes an underscore", "My notes.txt", "-My_notes.txt", "My notes.txt" },
            { "only replaced characters", "???", "-___", "???" },
            { "an empty name", "", "-untitled", "" },
            { "the default name", std::nullopt, "-untitled.txt", "untitled.txt" },
            { "a path cannot leave the folder", "../../x", "-.._.._x", "../../x" },
        };
        for (const Case& c : cases) {
            SavePanel panel(bytes_of("hello"));
            auto request = c.suggested ? std::move(panel).suggested_name(*c.suggested).into_request()
                                       : std::move(panel).into_request();
            Waker waker = counting_waker();
            shown_before = toolkit->dialogs.size();
            ASSERT_FALSE(request.poll(waker)) << c.name;
            auto presented = shown();
            ASSERT_TRUE(presented) << c.name;
            const auto& save = std::get<PresentSpec::SaveFile>(presented->second.content);
            EXPECT_EQ(save.suggested_name, c.panel_name) << c.name;
            EXPECT_EQ(save.title, zub::localization::localize("zub_save")) << c.name;
            const fs::path staged = save.staged_path;
            EXPECT_EQ(staged.parent_path(), scratch.path()) << c.name;
            const std::string name = staged.filename().string();
            EXPECT_EQ(name.rfind(prefix, 0), 0u) << c.name << ": " << name;
            ASSERT_GE(name.size(), c.suffix.size()) << c.name;
            EXPECT_EQ(name.substr(name.size() - c.suffix.size()), c.suffix) << c.name << ": " << name;
            EXPECT_EQ(file_text(staged), "hello") << c.name;
            struct stat st;
            ASSERT_EQ(::lstat(staged.c_str(), &st), 0) << c.name;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name << ": only the user reads the staged bytes";
            zub::core::deliver_answer(presented->first, Answer::dismissed());
            auto result = request.poll(waker);
            ASSERT_TRUE(result) << c.name;
            EXPECT_EQ(*result, std::nullopt) << c.name;
            EXPECT_FALSE(fs::exists(staged)) << c.name << ": removed after the answer";
        }
        EXPECT_TRUE(staged_files().empty());
    }

    TEST_F(SavePanels, TheChosenDestinationGetsTheBytesAndTheStagedFileIsAlwaysRemoved)
    {
        const std::string target = destination.file("out file.txt");
        fs::create_directory(destination.path() / "folder");
        std::ofstream(destination.file("not-a-folder"), std::ios::binary) << "x";
        struct Case {
            const char* name;
            // The entry answered; "{staged}" stands for the staged file's own path.
            std::string entry;
            std::optional<std::string> result;
            std::optional<std::string> written_to;
        } cases[] = {
            { "a local path", target, target, target },
            { "a file URI with an escaped space", "file://" + destination.path().string() + "/out%20file.txt",
                "file://" + destination.path().string() + "/out%20file.txt", target },
            { "the staged file itself", "{staged}", "{staged}", std::nullopt },
            { "a URI of another scheme is the caller's to write", "content://docs/1", "content://docs/1",
                std::nullopt },
            { "a folder cannot be written", destination.file("folder"), std::nullopt, std::nullopt },
            { "a destination under a file", destination.file("not-a-folder") + "/x.txt", std::nullopt,
                std::nullopt },
            { "a device that is full", "/dev/full", std::nullopt, std::nullopt },
        };
        zub::log::set_max_level(zub::log::Level::Warn);
        for (const Case& c : cases) {
            fs::remove(target);
            auto request = SavePanel(bytes_of("saved bytes")).suggested_name("out file.txt").into_request();
            Waker waker = counting_waker();
            shown_before = toolkit->dialogs.size();
            ASSERT_FALSE(request.poll(waker)) << c.name;
            auto presented = shown();
            ASSERT_TRUE(presented) << c.name;
            const std::string staged = std::get<PresentSpec::SaveFile>(presented->second.content).staged_path;
            auto resolve = [&](std::string text) { return text == "{staged}" ? staged : text; };
            zub::testing::StderrCapture log;
            zub::core::deliver_answer(
                presented->first, Answer::chose_files({ resolve(c.entry), "/ignored" }));
            auto result = request.poll(waker);
            log.restore();
            ASSERT_TRUE(result) << c.name;
            std::optional<std::string> expected = c.result ? std::optional(resolve(*c.result)) : std::nullopt;
            EXPECT_EQ(*result, expected) << c.name;
            if (c.written_to)
                EXPECT_EQ(file_text(*c.written_to), "saved bytes") << c.name;
            else
                EXPECT_FALSE(fs::exists(target)) << c.name << ": nothing copied";
            EXPECT_EQ(log.count("could not be written"), c.result ? 0u : 1u) << c.name << ": " << log.text();
            EXPECT_FALSE(fs::exists(staged)) << c.name;
        }
        EXPECT_TRUE(staged_files().empty());
    }

    TEST_F(SavePanels, AReadOnlyDestinationFolderGivesNoneAndAWarning)
    {
        const fs::path folder = destination.path() / "locked";
        fs::create_directory(folder);
        zub::log::set_max_level(zub::log::Level::Warn);
        // What went wrong, as text; empty when the save behaved.
        auto save_into_locked_folder = [&]() -> std::string {
            auto request = SavePanel(bytes_of("data")).into_request();
            Waker waker = counting_waker();
            if (request.poll(waker))
                return "completed before its answer";
            zub::testing::StderrCapture log;
            zub::core::deliver_answer(
                toolkit->dialogs.back().first, Answer::chose_files({ (folder / "a.txt").string() }));
            auto result = request.poll(waker);
            log.restore();
            std::string wrong;
            if (!result || *result)
                wrong += "the request did not complete with none; ";
            if (log.count("could not be written") != 1)
                wrong += "no warning: " + log.text() + "; ";
            if (fs::exists(folder / "a.txt"))
                wrong += "the file was written; ";
            if (!staged_files().empty())
                wrong += "the staged file stayed; ";
            return wrong;
        };
        if (::geteuid() != 0) {
            ::chmod(folder.c_str(), 0500);
            EXPECT_EQ(save_into_locked_folder(), "");
            ::chmod(folder.c_str(), 0700);
            return;
        }
        // Permissions do not hold back root: the save runs in a child process as an unprivileged
        // user, for whom the folder is read-only.
        ::chmod(scratch.path().c_str(), 0777);
        ::chmod(destination.path().c_str(), 0755);
        ::chmod(folder.c_str(), 0555);
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_fds[0]);
            std::string wrong = ::setgid(65534) == 0 && ::setuid(65534) == 0 ? save_into_locked_folder()
                                                                             : "no user to become";
            (void)!::write(pipe_fds[1], wrong.data(), wrong.size());
            ::_exit(0);
        }
        ::close(pipe_fds[1]);
        std::string wrong;
        char buffer[512];
        for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
            wrong.append(buffer, size_t(got));
        ::close(pipe_fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(wrong, "");
        EXPECT_FALSE(fs::exists(folder / "a.txt"));
    }

    TEST_F(SavePanels, ANewFileGetsTheUsersPermissionsAndAnExistingOneKeepsItsOwn)
    {
        const mode_t mask = ::umask(022);
        const std::string fresh = destination.file("fresh.txt");
        const std::string existing = destination.file("existing.txt");
        std::ofstream(existing, std::ios::binary) << "old content that is longer";
        ::chmod(existing.c_str(), 0640);
        for (const std::string& path : { fresh, existing }) {
            auto request = SavePanel(bytes_of("new")).into_request();
            shown_before = toolkit->dialogs.size();
            EXPECT_EQ(answer_with(request, Answer::chose_files({ path })), std::optional<std::string>(path));
            EXPECT_EQ(file_text(path), "new") << path;
        }
        ::umask(mask);
        struct stat st;
        ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        ASSERT_EQ(::stat(existing.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }

    TEST_F(SavePanels, StagingThatFailsShowsNothingAndARequestDroppedWhileWaitingRemovesItsFile)
    {
        {
            std::ofstream(destination.file("plain-file"), std::ios::binary) << "x";
            zub::testing::ScopedEnv blocked("XDG_RUNTIME_DIR", destination.file("plain-file"));
            zub::log::set_max_level(zub::log::Level::Warn);
            zub::testing::StderrCapture log;
            auto request = SavePanel(bytes_of("data")).into_request();
            Waker waker = counting_waker();
            auto result = request.poll(waker);
            log.restore();
            ASSERT_TRUE(result) << "completes at once";
            EXPECT_EQ(*result, std::nullopt);
            EXPECT_TRUE(toolkit->dialogs.empty()) << "no panel for bytes that could not be staged";
            EXPECT_EQ(log.count("could not stage"), 1u) << log.text();
        }
        {
            auto request = std::make_optional(SavePanel(bytes_of("data")).into_request());
            Waker waker = counting_waker();
            ASSERT_FALSE(request->poll(waker));
            EXPECT_EQ(staged_files().size(), 1u);
            request.reset();
            EXPECT_TRUE(staged_files().empty()) << "a withdrawn request leaves no file behind";
        }
        {
            zub::testing::ScopedEnv missing("XDG_RUNTIME_DIR", (scratch.path() / "new" / "folder").string());
            auto request = SavePanel(bytes_of("data")).into_request();
            Waker waker = counting_waker();
            ASSERT_FALSE(request.poll(waker)) << "a missing private folder is made";
            struct stat st;
            ASSERT_EQ(::stat((scratch.path() / "new").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
    }

}
}

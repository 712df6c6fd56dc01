#include <zub/pieces/dialogs.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unistd.h>

#include <zub/localization/localizer.hpp>
#include <zub/pieces/chosen_files.hpp>
#include <zub/process/fd_io.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>
#include <zub/spec/placeholder.hpp>

namespace zub::pieces {

template class DialogRequest<bool>;
template class DialogRequest<std::optional<std::string>>;
template class DialogRequest<std::vector<std::string>>;

namespace detail {
    void panic_request_polled_after_done() { zub::panic("zub: a dialog request polled after it completed"); }
    void panic_request_awaited_outside_poll()
    {
        zub::panic("zub: a dialog request awaited outside a task poll (no waker to answer)");
    }
    void panic_request_resumed_early() { zub::panic("zub: a dialog request resumed before its answer"); }
}

namespace {

    using zub::core::Answer;
    using zub::core::PresentSpec;

    constexpr std::string_view LOG_TARGET = "zub_pieces::dialogs";
    constexpr size_t STAGED_NAME_TAIL = 200;

    std::string text_now(TextArg text) { return text.source.evaluate_untracked(); }

    FileFilter file_filter(TextArg name, std::vector<std::string> extensions)
    {
        return FileFilter { text_now(std::move(name)), std::move(extensions) };
    }

    std::optional<std::string> file_answer_first(const Answer& answer)
    {
        if (answer.tag != Answer::Files || answer.files.empty())
            return std::nullopt;
        return answer.files.front();
    }

    // The bytes being saved, in a file of the user's private folder that goes away with this
    // record.
    class StagedFile {
    public:
        StagedFile(const StagedFile&) = delete;
        StagedFile& operator=(const StagedFile&) = delete;
        ~StagedFile() { ::unlink(m_path.c_str()); }

        static std::unique_ptr<StagedFile> write(const std::vector<uint8_t>& data, std::string_view suggested)
        {
            std::filesystem::path folder = zub::spec::scratch_dir();
            std::string name = save_staging_template(suggested);
            std::string pattern = (folder / name).string();
            const int suffix = int(name.size() - name.find("XXXXXX") - 6);
            int fd = ::mkostemps(pattern.data(), suffix, O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0 && errno == ENOENT && zub::process::make_private_folders(folder)) {
                pattern = (folder / name).string();
                fd = ::mkostemps(pattern.data(), suffix, O_CLOEXEC | O_NOFOLLOW);
            }
            if (fd < 0) {
                zub::log::warn(LOG_TARGET, "the save panel could not stage its data in {}: {}",
                    folder.string(), std::strerror(errno));
                return nullptr;
            }
            std::unique_ptr<StagedFile> staged(new StagedFile(pattern));
            std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
            const bool written = zub::process::write_all(fd, bytes);
            const int saved_errno = errno;
            if (::close(fd) != 0 || !written) {
                zub::log::warn(LOG_TARGET, "the save panel could not write its data to {}: {}", pattern,
                    std::strerror(written ? errno : saved_errno));
                return nullptr;
            }
            return staged;
        }

        const std::string& path() const { return m_path; }

    private:
        explicit StagedFile(std::string path)
            : m_path(std::move(path))
        {
        }

        std::string m_path;
    };

    // Copies the staged bytes to the chosen file: a new file gets the permissions a new file of
    // the user gets, an existing one keeps its own.
    bool copy_to(const std::string& staged, const std::string& destination, std::string& error)
    {
        const int from = ::open(staged.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (from < 0) {
            error = std::strerror(errno);
            return false;
        }
        const int to = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (to < 0) {
            error = std::strerror(errno);
            ::close(from);
            return false;
        }
        bool ok = true;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(from, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                error = std::strerror(errno);
                ok = false;
                break;
            }
            if (got == 0)
                break;
            if (!zub::process::write_all(to, std::string_view(buffer, size_t(got)))) {
                error = std::strerror(errno);
                ok = false;
                break;
            }
        }
        ::close(from);
        if (::close(to) != 0 && ok) {
            error = std::strerror(errno);
            ok = false;
        }
        return ok;
    }

    // One save request from its first poll on: the data until it is staged, then the staged file.
    struct SaveRequest {
        PresentSpec::SaveFile panel;
        std::vector<uint8_t> data;
        std::unique_ptr<StagedFile> staged;
    };

    std::optional<std::string> finish_save(SaveRequest& request, const Answer& answer)
    {
        std::unique_ptr<StagedFile> staged = std::move(request.staged);
        std::optional<std::string> chosen = file_answer_first(answer);
        if (!chosen || !staged)
            return std::nullopt;
        std::optional<std::string> path = uri_to_path(*chosen);
        if (!path || std::filesystem::path(*path) == std::filesystem::path(staged->path()))
            return chosen;
        std::string error;
        if (!copy_to(staged->path(), *path, error)) {
            zub::log::warn(LOG_TARGET, "the saved data could not be written to {}: {}", *path, error);
            return std::nullopt;
        }
        return chosen;
    }

}

std::string save_staging_template(std::string_view suggested_name)
{
    std::string safe = sanitize_file_name(suggested_name);
    if (safe.size() > STAGED_NAME_TAIL)
        safe.erase(0, safe.size() - STAGED_NAME_TAIL);
    return "zub-save-" + std::to_string(::getpid()) + "-XXXXXX-" + safe;
}

// ---- Alert ----

Alert::Alert(TextArg title)
    : m_title(text_now(std::move(title)))
    , m_confirm_label(zub::localization::localize("zub_ok"))
    , m_cancel_label(zub::localization::localize("zub_cancel"))
{
}

Alert&& Alert::confirm_label(TextArg text) &&
{
    m_confirm_label = text_now(std::move(text));
    return std::move(*this);
}

Alert&& Alert::message(TextArg text) &&
{
    m_message = text_now(std::move(text));
    return std::move(*this);
}

Alert&& Alert::destructive() &&
{
    m_destructive = true;
    return std::move(*this);
}

PresentSpec Alert::spec() const
{
    using zub::core::ButtonRole;
    return PresentSpec { PresentSpec::Alert { m_title,
        { { m_cancel_label, ButtonRole::Cancel },
            { m_confirm_label, m_destructive ? ButtonRole::Destructive : ButtonRole::Default } },
        m_message } };
}

DialogRequest<bool> Alert::into_request() &&
{
    return DialogRequest<bool>([spec = spec()]() -> std::optional<PresentSpec> { return spec; },
        [](const Answer& answer) { return answer.tag == Answer::Button && answer.button == 1; });
}

// ---- Prompt ----

Prompt::Prompt(TextArg title)
    : m_title(text_now(std::move(title)))
    , m_confirm_label(zub::localization::localize("zub_ok"))
    , m_cancel_label(zub::localization::localize("zub_cancel"))
{
}

Prompt&& Prompt::placeholder(TextArg text) &&
{
    m_placeholder = text_now(std::move(text));
    return std::move(*this);
}

Prompt&& Prompt::text(TextArg text) &&
{
    m_text = text_now(std::move(text));
    return std::move(*this);
}

Prompt&& Prompt::message(TextArg text) &&
{
    m_message = text_now(std::move(text));
    return std::move(*this);
}

PresentSpec Prompt::spec() const
{
    return PresentSpec { PresentSpec::Prompt {
        m_title, m_placeholder, m_text, m_confirm_label, m_cancel_label, m_message } };
}

DialogRequest<std::optional<std::string>> Prompt::into_request() &&
{
    return DialogRequest<std::optional<std::string>>(
        [spec = spec()]() -> std::optional<PresentSpec> { return spec; },
        [](const Answer& answer) -> std::optional<std::string> {
            if (answer.tag != Answer::Text)
                return std::nullopt;
            return answer.text;
        });
}

// ---- OpenPanel ----

OpenPanel::OpenPanel()
    : m_title(zub::localization::localize("zub_open"))
{
}

OpenPanel&& OpenPanel::title(TextArg text) &&
{
    m_title = text_now(std::move(text));
    return std::move(*this);
}

OpenPanel&& OpenPanel::filter(TextArg name, std::vector<std::string> extensions) &&
{
    m_filters.push_back(file_filter(std::move(name), std::move(extensions)));
    return std::move(*this);
}

PresentSpec OpenPanel::spec(bool several) const
{
    return PresentSpec { PresentSpec::OpenFiles { m_title, m_filters, several } };
}

DialogRequest<std::optional<std::string>> OpenPanel::into_request() &&
{
    return DialogRequest<std::optional<std::string>>(
        [spec = spec(false)]() -> std::optional<PresentSpec> { return spec; }, &file_answer_first);
}

DialogRequest<std::vector<std::string>> OpenPanel::into_request_many() &&
{
    return DialogRequest<std::vector<std::string>>(
        [spec = spec(true)]() -> std::optional<PresentSpec> { return spec; },
        [](const Answer& answer) {
            return answer.tag == Answer::Files ? answer.files : std::vector<std::string> {};
        });
}

// ---- SavePanel ----

SavePanel::SavePanel(std::vector<uint8_t> data)
    : m_title(zub::localization::localize("zub_save"))
    , m_suggested_name("untitled.txt")
    , m_data(std::move(data))
{
}

SavePanel&& SavePanel::title(TextArg text) &&
{
    m_title = text_now(std::move(text));
    return std::move(*this);
}

SavePanel&& SavePanel::suggested_name(TextArg text) &&
{
    m_suggested_name = text_now(std::move(text));
    return std::move(*this);
}

SavePanel&& SavePanel::filter(TextArg name, std::vector<std::string> extensions) &&
{
    m_filters.push_back(file_filter(std::move(name), std::move(extensions)));
    return std::move(*this);
}

DialogRequest<std::optional<std::string>> SavePanel::into_request() &&
{
    auto request = std::make_shared<SaveRequest>();
    request->panel
        = PresentSpec::SaveFile { std::move(m_title), std::move(m_suggested_name), {}, std::move(m_filters) };
    request->data = std::move(m_data);
    return DialogRequest<std::optional<std::string>>(
        [request]() -> std::optional<PresentSpec> {
            request->staged = StagedFile::write(request->data, request->panel.suggested_name);
            request->data = {};
            if (!request->staged)
                return std::nullopt;
            request->panel.staged_path = request->staged->path();
            return PresentSpec { request->panel };
        },
        [request](const Answer& answer) { return finish_save(*request, answer); });
}

}

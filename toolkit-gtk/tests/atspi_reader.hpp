#pragma once

// Runs a python3-pyatspi script that reads this process's accessible tree over AT-SPI, as an
// assistive technology does, while this process keeps answering AT-SPI requests on its main loop.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

namespace zub::gtk::test {

// The script's standard output; `args` follow the script as sys.argv[1:], after this process's id.
// A failing script is a test failure that shows its output.
inline std::string run_atspi_reader(const char* script, const std::vector<std::string>& args = {})
{
    struct Reader {
        bool done { false };
        int status { 0 };
    };
    std::string pid = std::to_string(getpid());
    // Debian's interpreter: the bindings come from the python3-pyatspi package.
    std::vector<const char*> argv { "/usr/bin/python3", "-c", script, pid.c_str() };
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    GPid child = 0;
    int out_fd = -1;
    GError* error = nullptr;
    gboolean started = g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv.data()), nullptr,
        G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &child, nullptr, &out_fd, nullptr, &error);
    EXPECT_TRUE(started) << (error ? error->message : "");
    if (!started) {
        g_clear_error(&error);
        return {};
    }
    std::string output;
    GIOChannel* channel = g_io_channel_unix_new(out_fd);
    g_io_channel_set_close_on_unref(channel, TRUE);
    g_io_channel_set_flags(channel, G_IO_FLAG_NONBLOCK, nullptr);
    Reader reader;
    g_child_watch_add(
        child,
        [](GPid pid, gint status, gpointer data) {
            auto* r = static_cast<Reader*>(data);
            r->done = true;
            r->status = status;
            g_spawn_close_pid(pid);
        },
        &reader);
    auto drain = [&] {
        char buffer[4096];
        gsize got = 0;
        while (g_io_channel_read_chars(channel, buffer, sizeof buffer, &got, nullptr) == G_IO_STATUS_NORMAL
            && got > 0)
            output.append(buffer, got);
    };
    while (!reader.done) {
        g_main_context_iteration(nullptr, TRUE);
        drain();
    }
    drain();
    g_io_channel_unref(channel);
    EXPECT_TRUE(g_spawn_check_wait_status(reader.status, nullptr)) << "the AT-SPI reader failed:\n" << output;
    return output;
}

// The output's lines.
inline std::vector<std::string> output_lines(const std::string& output)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < output.size();) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}

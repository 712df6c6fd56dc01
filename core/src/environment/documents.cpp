#include <zub/core/environment/urls.hpp>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include <zub/core/runtime/borrow_cell.hpp>
#include <zub/reactive/host.hpp>

namespace zub::core {

namespace {

    struct DocumentQueue {
        std::mutex mutex;
        std::deque<std::vector<std::string>> batches;
    };

    DocumentQueue& document_queue()
    {
        static auto* queue = new DocumentQueue();
        return *queue;
    }

    std::atomic<bool>& arguments_taken()
    {
        static std::atomic<bool> taken { false };
        return taken;
    }

    BorrowCell<std::shared_ptr<const DocumentsHandler>>& documents_handler()
    {
        thread_local BorrowCell<std::shared_ptr<const DocumentsHandler>> handler;
        return handler;
    }

    bool is_regular_file(const std::string& path)
    {
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    }

    // The process arguments after the program path, from the kernel's copy of the command line.
    std::vector<std::string> process_arguments()
    {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\0', start);
            if (end == std::string::npos)
                end = all.size();
            args.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        if (!args.empty())
            args.erase(args.begin());
        return args;
    }

}

std::vector<std::string> open_files_from(const std::vector<std::string>& args)
{
    std::vector<std::string> taken;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--zub-open-files") {
            taken.insert(taken.end(), args.begin() + ptrdiff_t(i) + 1, args.end());
            break;
        }
        if (arg == "--zub-open-url" || arg == "--zub-open-file") {
            if (i + 1 < args.size())
                taken.push_back(args[++i]);
            continue;
        }
        if (arg.empty() || arg.front() == '-')
            continue;
        if (arg.find("://") != std::string::npos || is_regular_file(arg))
            taken.push_back(arg);
    }
    return taken;
}

std::vector<std::string> open_files_from_args()
{
    if (arguments_taken().exchange(true))
        return {};
    return open_files_from(process_arguments());
}

void deliver_open_files(std::vector<std::string> entries)
{
    std::vector<std::string> documents;
    for (std::string& entry : entries) {
        if (entry.empty())
            continue;
        if (is_url_entry(entry))
            post_open_url(entry);
        else
            documents.push_back(std::move(entry));
    }
    if (documents.empty())
        return;
    {
        std::lock_guard lock(document_queue().mutex);
        document_queue().batches.push_back(std::move(documents));
    }
    if (reactive::main_poster_installed())
        reactive::post_to_main([] { drain_open_documents(); });
}

void set_open_documents_handler(std::optional<DocumentsHandler> handler)
{
    std::shared_ptr<const DocumentsHandler> shared;
    if (handler)
        shared = std::make_shared<const DocumentsHandler>(std::move(*handler));
    std::shared_ptr<const DocumentsHandler> previous
        = std::exchange(*documents_handler().borrow_mut(), shared);
    if (shared && reactive::main_poster_installed())
        reactive::post_to_main([] { drain_open_documents(); });
}

void drain_open_documents()
{
    for (;;) {
        std::shared_ptr<const DocumentsHandler> handler = *documents_handler().borrow();
        if (!handler)
            return;
        std::vector<std::string> batch;
        {
            std::lock_guard lock(document_queue().mutex);
            if (document_queue().batches.empty())
                return;
            batch = std::move(document_queue().batches.front());
            document_queue().batches.pop_front();
        }
        (*handler)(batch);
    }
}

size_t pending_document_batches()
{
    std::lock_guard lock(document_queue().mutex);
    return document_queue().batches.size();
}

}

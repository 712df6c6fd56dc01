#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Requests from outside the running application: URLs to open, text shared into it and documents
// to open. Each arrives through a process-wide queue that any thread may fill and reaches the
// application's handlers on the UI thread through a drain job posted with the main poster. A URL
// no handler takes becomes a deep link into the application's navigation.
namespace zub::core {

// Answers true when it handled the URL.
using UrlHandler = std::function<bool(const std::string&)>;
using SharedTextHandler = std::function<void(const std::string&)>;
using DocumentsHandler = std::function<void(const std::vector<std::string>&)>;

// The document and URL arguments among `args` (the process arguments after the program path):
// "--zub-open-files" takes every following argument, "--zub-open-url" and "--zub-open-file" take
// the next one unchecked, other arguments beginning with "-" are skipped, and any other argument
// is taken when it contains "://" or names an existing regular file.
std::vector<std::string> open_files_from(const std::vector<std::string>& args);

// open_files_from over the process's own command line; only the first call in the process
// answers anything.
std::vector<std::string> open_files_from_args();

// Whether an opened entry is a URL rather than a document: a scheme of two or more ASCII letters,
// digits, "+", "-" or "." before the first ":", and not a "file:" URL.
bool is_url_entry(std::string_view entry);

// Posts the URLs among `entries` and queues the rest as one batch of documents. Any thread.
void deliver_open_files(std::vector<std::string> entries);

// Queues the URL (an empty one is ignored) and posts a drain when the main poster exists. Any thread.
void post_open_url(std::string_view url);

// Registers the handler for the life of the current scope and posts a drain, so that URLs queued
// before the registration reach it. Handlers are asked in registration order.
void on_open_url(UrlHandler handler);
// Registers the handler for the life of the current scope; only the most recently registered
// handler receives shared text.
void on_share_received(SharedTextHandler handler);
// Installs the thread's documents handler (none removes it) and posts a drain.
void set_open_documents_handler(std::optional<DocumentsHandler> handler);

// The UI-thread drain jobs.
void drain_pending_urls();
void drain_shared_texts();
void drain_open_documents();

// Queues a shared text and posts a drain (for platforms that deliver shared content). Any thread.
void post_shared_text(std::string_view text);

// What is waiting in the queues (diagnostics and tests).
size_t pending_url_count();
size_t pending_document_batches();

// Whether a link from content may go to the desktop's handler: http, https, mailto and the
// application's own scheme (compared without ASCII case).
bool desktop_may_open(std::string_view url);
// The application's own link scheme ("zub-vitrello"), which the desktop may open as well.
void set_application_url_scheme(std::string scheme);

// Hands the URL to the desktop's default handler through the installed tree, unless the
// conformance host records it; a scheme the desktop may not open is refused with a warning and
// answers false, as does a URL no desktop handler took.
bool open_url(std::string_view url);

}

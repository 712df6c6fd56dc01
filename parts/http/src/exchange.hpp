#pragma once

#include "actions.hpp"
#include "client_state.hpp"
#include "move_function.hpp"

#include <zub/http/exchange_handle.hpp>
#include <zub/http/url.hpp>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zub::http {

enum class ExchangePhase : uint8_t { AwaitingHead = 0, Streaming = 1, Finished = 2 };

// How the body ends, once known.
struct TerminalState {
    enum class Kind : uint8_t { None, End, Failed };
    Kind kind { Kind::None };
    HttpError error;
};

// A body consumer installed in place of polling (the collector of a complete response).
class BodyObserver {
public:
    virtual ~BodyObserver() = default;
    virtual void chunk(Bytes bytes) = 0;
    virtual void end(std::optional<TransferMetrics> metrics) = 0;
    virtual void failed(HttpError error) = 0;
};

using HeadObserver = MoveFunction<void(Result<event::Head, HttpError>)>;

// A credit grant or an answer waiting for the next attempt's driver.
struct ProviderCommand {
    std::optional<uint32_t> credit;
    uint64_t question_id { 0 };
    Answer answer { Answer::default_answer() };
};

// The answer that was sent last, stored once it proves good.
struct PendingCredential {
    std::string origin;
    std::optional<std::string> realm;
    bool proxy { false };
    Answer answer;
};

// A question waiting for the application.
struct QuestionEntry {
    uint64_t id { 0 };
    std::optional<uint64_t> timer;
    // The response that raised it (delivered as final when the answer says so).
    event::Head response;
    // A redirect: the question and the follow-up request.
    std::optional<RedirectQuestion> redirect;
    std::optional<HttpRequest> follow_up;
    // A credential request: the request, the chosen challenge and the challenge URL.
    std::optional<CredentialRequest> credential;
    std::optional<Url> challenge_url;
};

// One HTTP exchange, shared by the caller's handles, the transport's sink and deferred actions. One mutex
// guards the record; while it is held the code only changes the record and collects actions, which run after
// it is released.
class Exchange : public std::enable_shared_from_this<Exchange> {
public:
    Exchange(ExchangeClient client, HttpRequest request);

    // --- the caller's side, each taking the lock itself ---

    void set_head_observer(HeadObserver observer);
    // Checks the transport's capabilities, arms the total timeout and starts the first attempt.
    void start();
    // Stops the exchange unless it has finished: the transport, the timers and both observers are dropped, a
    // reader waiting for the head sees Cancelled.
    void cancel();
    // Fails the exchange with `error` (preparation errors, capability checks, the total timeout).
    void fail(HttpError error);
    BodyEvent next_event(const Waker& waker);
    std::optional<TransferMetrics> metrics();
    // Installs a body observer in place of polling and delivers what is queued.
    void set_body_observer(std::unique_ptr<BodyObserver> observer);
    void answer_question(uint64_t id, Answer answer);

    // --- the transport's side ---

    void on_event(uint64_t attempt, ProviderEvent event);

    // --- record operations, called with the lock held ---

    void finish_with_response(event::Head head, Actions& actions);
    void restart(HttpRequest request, Actions& actions);
    void finish_with_error(HttpError error, Actions& actions);
    void finish(Actions& actions);
    void grant_credit(uint32_t credit, Actions& actions);
    void answer_provider(uint64_t id, Answer answer, Actions& actions);
    uint64_t add_question(QuestionEntry entry);
    // Schedules the question's decision timer and asks the application, after the lock is released.
    void raise_question(uint64_t id, Actions& actions);

    // The record. Fields are guarded by `mutex`.
    std::mutex mutex;
    const ExchangeClient client;
    std::optional<uint64_t> total_timer;
    std::optional<uint64_t> declared_length;
    std::optional<TransferMetrics> transfer_metrics;
    HttpRequest request;
    std::vector<ProviderCommand> commands;
    std::deque<Bytes> queue;
    TerminalState terminal;
    bool terminal_delivered { false };
    Waker consumer_waker;
    std::unique_ptr<BodyObserver> body_observer;
    uint32_t outstanding { 0 };
    std::vector<QuestionEntry> questions;
    std::optional<PendingCredential> pending_credential;
    uint64_t attempt { 0 };
    std::shared_ptr<ExchangeDriver> driver;
    HeadObserver head_observer;
    uint64_t bytes_received { 0 };
    uint64_t next_question_id { 1 };
    uint32_t redirects { 0 };
    uint32_t auth_answers { 0 };
    bool provider_done { false };
    bool auth_declined { false };
    bool cancelled { false };
    bool delivering { false };
    ExchangePhase phase { ExchangePhase::AwaitingHead };

private:
    void start_attempt();
    void credit_rule(Actions& actions);
    void notify_consumer(Actions& actions);
    void handle_head(event::Head head, Actions& actions);
    void judge_server(event::TrustCheck check, Actions& actions);
    void pump_body_observer();
    void finish_and_run();
    QuestionEntry* find_question(uint64_t id);
};

// The follow-up request of a redirect: the method rewritten to GET without body or Content-* headers after a
// 301 or 302 to a POST and a 303 to anything but HEAD; credentials and cookies dropped when the origin
// changes.
HttpRequest redirect_request(const HttpRequest& current, const Url& from, uint16_t status, const Url& to);

// The challenge handling of a 401 or 407 head, with the lock held: answers from the credential table
// (restarting), raises a credential question, or delivers the response as final. Answers whether it took the
// response (false: deliver it as final).
bool handle_challenge(Exchange& exchange, const event::Head& head, Actions& actions);

// Applies the application's answer to a credential question, with the lock held.
void apply_credential_answer(Exchange& exchange, QuestionEntry entry, Answer answer, Actions& actions);

// Lines for the trace log with secret header values and URL passwords left out.
std::string redacted_headers(const Headers& headers);

}

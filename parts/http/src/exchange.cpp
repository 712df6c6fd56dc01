#include "exchange.hpp"

#include <zub/process/utf8.hpp>
#include <zub/reactive/log.hpp>
#include <zub/reactive/timer_service.hpp>

namespace zub::http {

namespace {

    constexpr std::string_view LOG_TARGET = "zub_part_http::client";
    constexpr uint32_t CREDIT_WINDOW = 4;
    constexpr uint32_t CREDIT_REFILL = 2;

    reactive::TimerThread& timers() { return reactive::TimerThread::process_timers(); }

    void cancel_timer(Actions& actions, uint64_t id)
    {
        actions.add([id] { timers().cancel(id); });
    }

    std::optional<Url> parse_request_url(const HttpRequest& request)
    {
        return Url::parse(process::utf8::trim_white_space(request.url));
    }

    bool is_redirect_status(uint16_t status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

}

std::string redacted_headers(const Headers& headers)
{
    std::string out;
    for (const auto& [name, value] : headers) {
        out.append("\n  ").append(name).append(": ");
        out.append(is_secret_header(name) ? "<redacted>" : value);
    }
    return out;
}

Exchange::Exchange(ExchangeClient exchange_client, HttpRequest first_request)
    : client(std::move(exchange_client))
    , request(std::move(first_request))
{
}

void Exchange::set_head_observer(HeadObserver observer)
{
    std::lock_guard lock(mutex);
    head_observer = std::move(observer);
}

void Exchange::start()
{
    const ClientState& state = *client.state;
    const ProviderCapabilities& capabilities = client.capabilities;
    const bool missing = (state.redirect_hook && state.redirect_policy == 0
                             && !capabilities.has(ProviderCapabilities::ReportsRedirects))
        || ((!state.pins.empty() || state.trust_evaluator)
            && !capabilities.has(ProviderCapabilities::ServerTrust))
        || (state.transport_settings.client_identity
            && !capabilities.has(ProviderCapabilities::ClientIdentity));
    if (missing) {
        fail(HttpError::unsupported());
        return;
    }
    std::optional<Duration> total = request.total_timeout ? request.total_timeout : state.total_timeout;
    if (total) {
        std::weak_ptr<Exchange> weak = weak_from_this();
        const uint64_t timer = timers().register_timer(*total, [weak] {
            if (auto exchange = weak.lock())
                exchange->fail(HttpError::timeout());
        });
        bool finished;
        {
            std::lock_guard lock(mutex);
            finished = phase == ExchangePhase::Finished;
            if (!finished)
                total_timer = timer;
        }
        if (finished)
            timers().cancel(timer);
    }
    start_attempt();
}

void Exchange::start_attempt()
{
    std::optional<HttpRequest> current;
    uint64_t number;
    {
        std::lock_guard lock(mutex);
        if (phase == ExchangePhase::Finished)
            return;
        current = request;
        number = attempt;
    }
    auto prepared = prepare_request(client, *current, RequestKind::Http);
    if (!prepared) {
        log::debug(LOG_TARGET, "attempt {} not sent: {}", number, prepared.error().display());
        Actions actions;
        {
            std::lock_guard lock(mutex);
            if (attempt == number)
                finish_with_error(std::move(prepared).error(), actions);
        }
        actions.run();
        return;
    }
    if (log::enabled(log::Level::Trace)) {
        const auto url = Url::parse(prepared->url);
        log::trace(LOG_TARGET, "attempt {}: {} {}{}", number, prepared->method, url ? url->redacted() : "",
            redacted_headers(prepared->headers));
    }
    std::shared_ptr<Exchange> self = shared_from_this();
    EventSink sink([self, number](ProviderEvent event) { self->on_event(number, std::move(event)); });
    std::shared_ptr<ExchangeDriver> started
        = client.transport->start_exchange(std::move(*prepared), std::move(sink));
    Actions actions;
    {
        std::lock_guard lock(mutex);
        if (attempt == number && phase != ExchangePhase::Finished && !provider_done && started) {
            driver = started;
            for (auto& command : commands) {
                if (command.credit)
                    actions.add([started, credit = *command.credit] { started->grant(credit); });
                else
                    actions.add(
                        [started, id = command.question_id, answer = std::move(command.answer)]() mutable {
                            started->answer(id, std::move(answer));
                        });
            }
            commands.clear();
        } else if (started && (attempt != number || phase == ExchangePhase::Finished)) {
            actions.add([started] { started->cancel(); });
        }
    }
    actions.run();
}

void Exchange::on_event(uint64_t number, ProviderEvent event)
{
    Actions actions;
    {
        std::lock_guard lock(mutex);
        if (number != attempt || phase == ExchangePhase::Finished)
            return;
        if (auto* head = std::get_if<event::Head>(&event)) {
            if (phase == ExchangePhase::AwaitingHead && questions.empty())
                handle_head(std::move(*head), actions);
        } else if (auto* data = std::get_if<event::Data>(&event)) {
            if (phase == ExchangePhase::Streaming || !questions.empty()) {
                bytes_received += data->bytes.size();
                queue.push_back(std::move(data->bytes));
                outstanding = outstanding > 0 ? outstanding - 1 : 0;
                notify_consumer(actions);
            }
        } else if (auto* progress = std::get_if<event::UploadProgress>(&event)) {
            if (auto observer = request.upload_progress)
                actions.add([observer, sent = progress->sent, total = progress->total] {
                    observer->progress(sent, total);
                });
        } else if (std::holds_alternative<event::Done>(event)) {
            provider_done = true;
            driver.reset();
            if (phase == ExchangePhase::Streaming) {
                if (terminal.kind == TerminalState::Kind::None && !terminal_delivered)
                    terminal.kind = TerminalState::Kind::End;
                notify_consumer(actions);
            } else if (questions.empty()) {
                finish_with_error(HttpError::io("the exchange ended without a response"), actions);
            }
        } else if (auto* failed = std::get_if<event::Failed>(&event)) {
            provider_done = true;
            driver.reset();
            log::debug(LOG_TARGET, "attempt {} failed: {}", number, failed->error.display());
            finish_with_error(std::move(failed->error), actions);
        } else if (auto* metrics = std::get_if<event::Metrics>(&event)) {
            transfer_metrics = std::move(metrics->metrics);
            transfer_metrics->redirects = redirects;
        } else if (auto* check = std::get_if<event::TrustCheck>(&event)) {
            judge_server(std::move(*check), actions);
        }
    }
    actions.run();
}

void Exchange::handle_head(event::Head head, Actions& actions)
{
    // The header lines are only put together when they are logged.
    if (log::enabled(log::Level::Trace))
        log::trace(
            LOG_TARGET, "attempt {}: status {}{}", attempt, head.status, redacted_headers(head.headers));
    const ClientState& state = *client.state;
    const bool followed_here = client.capabilities.has(ProviderCapabilities::ReportsRedirects)
        && is_redirect_status(head.status) && state.redirect_policy == 0;
    const bool sets_cookies = client.jar && has_header(head.headers, "set-cookie");
    // The URLs are only parsed for what needs them: the cookies the response sets and a redirect
    // followed here.
    std::optional<Url> request_url;
    std::optional<Url> response_url;
    if (followed_here || sets_cookies) {
        request_url = parse_request_url(request);
        response_url = Url::parse(head.url);
        if (!response_url)
            response_url = request_url;
    }

    if (sets_cookies && response_url && client.jar->store(*response_url, head.headers))
        actions.add([jar = client.jar] { jar->save(); });

    if (followed_here && response_url) {
        std::optional<Url> target;
        if (auto location = find_header(head.headers, "location"))
            target = Url::parse(*location, &*response_url);
        if (target && (target->scheme() == "http" || target->scheme() == "https")) {
            if (redirects >= state.max_redirects) {
                finish_with_error(HttpError::too_many_redirects(), actions);
                return;
            }
            HttpRequest follow_up
                = redirect_request(request, request_url.value_or(*response_url), head.status, *target);
            if (!state.redirect_hook) {
                ++redirects;
                restart(std::move(follow_up), actions);
                return;
            }
            QuestionEntry entry;
            entry.redirect = RedirectQuestion { head.status, response_url->href(), target->href(),
                request.method, redirects };
            entry.follow_up = std::move(follow_up);
            entry.response = std::move(head);
            raise_question(add_question(std::move(entry)), actions);
            return;
        }
    }

    if (head.status == 401 || head.status == 407) {
        // The answer sent last did not work; a new one may replace it below.
        pending_credential.reset();
        if (!auth_declined && auth_answers <= 2 && handle_challenge(*this, head, actions))
            return;
    }

    if (pending_credential && head.status != 401 && head.status != 407) {
        state.credential_table.remember({ pending_credential->origin, pending_credential->realm,
            pending_credential->proxy, std::move(pending_credential->answer) });
        pending_credential.reset();
    }
    finish_with_response(std::move(head), actions);
}

HttpRequest redirect_request(const HttpRequest& current, const Url& from, uint16_t status, const Url& to)
{
    HttpRequest next = current;
    next.url = to.href();
    const bool to_get = ((status == 301 || status == 302) && current.method == HttpMethod::Post)
        || (status == 303 && current.method != HttpMethod::Head);
    if (to_get) {
        next.method = HttpMethod::Get;
        next.body = body::Empty {};
        remove_headers(next.headers, "content-length");
        remove_headers(next.headers, "content-type");
    }
    if (!from.same_origin(to)) {
        remove_headers(next.headers, "cookie");
        remove_headers(next.headers, "authorization");
        remove_headers(next.headers, "proxy-authorization");
    }
    return next;
}

void Exchange::judge_server(event::TrustCheck check, Actions& actions)
{
    std::weak_ptr<Exchange> weak = weak_from_this();
    actions.add([weak, check = std::move(check), state = client.state, number = attempt] {
        bool covered = false;
        bool trusted = false;
        for (const auto& pin : state->pins) {
            if (!pin_matches_host(pin.host_pattern, check.host))
                continue;
            covered = true;
            for (const auto& digest : check.key_digests)
                trusted = trusted || digest == pin.digest;
        }
        if (!covered)
            trusted = !state->trust_evaluator || (*state->trust_evaluator)(check);
        auto exchange = weak.lock();
        if (!exchange)
            return;
        Actions answers;
        {
            std::lock_guard lock(exchange->mutex);
            if (exchange->attempt == number && exchange->phase != ExchangePhase::Finished)
                exchange->answer_provider(
                    check.question_id, trusted ? Answer::trust_server() : Answer::distrust_server(), answers);
        }
        answers.run();
    });
}

void Exchange::finish_with_response(event::Head head, Actions& actions)
{
    phase = ExchangePhase::Streaming;
    declared_length = head.content_length;
    if (head_observer) {
        actions.add([observer = std::move(head_observer), head = std::move(head)]() mutable {
            observer(std::move(head));
        });
        head_observer = HeadObserver();
    }
    credit_rule(actions);
    if (provider_done) {
        if (terminal.kind == TerminalState::Kind::None && !terminal_delivered)
            terminal.kind = TerminalState::Kind::End;
        notify_consumer(actions);
    }
}

void Exchange::restart(HttpRequest next, Actions& actions)
{
    if (auto old = std::move(driver))
        actions.add([old] { old->cancel(); });
    driver.reset();
    ++attempt;
    provider_done = false;
    commands.clear();
    queue.clear();
    outstanding = 0;
    terminal = TerminalState {};
    bytes_received = 0;
    request = std::move(next);
    phase = ExchangePhase::AwaitingHead;
    actions.add([self = shared_from_this()] { self->start_attempt(); });
}

void Exchange::finish_with_error(HttpError error, Actions& actions)
{
    switch (phase) {
    case ExchangePhase::AwaitingHead:
        phase = ExchangePhase::Finished;
        finish(actions);
        if (head_observer) {
            actions.add([observer = std::move(head_observer), error = std::move(error)]() mutable {
                observer(Err { std::move(error) });
            });
            head_observer = HeadObserver();
        }
        return;
    case ExchangePhase::Streaming:
        if (auto old = std::move(driver))
            actions.add([old] { old->cancel(); });
        driver.reset();
        if (terminal.kind == TerminalState::Kind::None && !terminal_delivered)
            terminal = TerminalState { TerminalState::Kind::Failed, std::move(error) };
        notify_consumer(actions);
        return;
    case ExchangePhase::Finished:
        return;
    }
}

void Exchange::finish(Actions& actions)
{
    if (auto old = std::move(driver))
        actions.add([old] { old->cancel(); });
    driver.reset();
    commands.clear();
    for (const auto& question : questions) {
        if (question.timer)
            cancel_timer(actions, *question.timer);
    }
    questions.clear();
    if (total_timer) {
        cancel_timer(actions, *total_timer);
        total_timer.reset();
    }
}

void Exchange::grant_credit(uint32_t credit, Actions& actions)
{
    if (driver)
        actions.add([target = driver, credit] { target->grant(credit); });
    else if (!provider_done)
        commands.push_back(ProviderCommand { credit, 0, Answer::default_answer() });
}

void Exchange::answer_provider(uint64_t id, Answer answer, Actions& actions)
{
    if (driver)
        actions.add([target = driver, id, answer = std::move(answer)]() mutable {
            target->answer(id, std::move(answer));
        });
    else if (!provider_done)
        commands.push_back(ProviderCommand { std::nullopt, id, std::move(answer) });
}

uint64_t Exchange::add_question(QuestionEntry entry)
{
    entry.id = next_question_id++;
    entry.timer.reset();
    questions.push_back(std::move(entry));
    return questions.back().id;
}

QuestionEntry* Exchange::find_question(uint64_t id)
{
    for (auto& question : questions) {
        if (question.id == id)
            return &question;
    }
    return nullptr;
}

void Exchange::raise_question(uint64_t id, Actions& actions)
{
    const QuestionEntry* entry = find_question(id);
    if (!entry)
        return;
    std::weak_ptr<Exchange> weak = weak_from_this();
    const Duration wait = client.state->decision_timeout;
    auto ask = [weak, id, wait](auto handler, auto question) {
        const uint64_t timer = timers().register_timer(wait, [weak, id] {
            if (auto exchange = weak.lock())
                exchange->answer_question(id, Answer::default_answer());
        });
        bool answered = true;
        if (auto exchange = weak.lock()) {
            std::lock_guard lock(exchange->mutex);
            if (QuestionEntry* pending = exchange->find_question(id)) {
                pending->timer = timer;
                answered = false;
            }
        }
        if (answered) {
            timers().cancel(timer);
            return;
        }
        Responder responder([weak, id](Answer answer) {
            if (auto exchange = weak.lock())
                exchange->answer_question(id, std::move(answer));
        });
        try {
            (*handler)(question, std::move(responder));
        } catch (const std::exception& error) {
            log::error(LOG_TARGET, "a question handler failed: {}", error.what());
        }
    };
    if (entry->redirect)
        actions.add([ask, handler = client.state->redirect_hook, question = *entry->redirect] {
            ask(handler, question);
        });
    else if (entry->credential)
        actions.add([ask, handler = client.state->credentials, question = *entry->credential] {
            ask(handler, question);
        });
}

void Exchange::answer_question(uint64_t id, Answer answer)
{
    Actions actions;
    {
        std::lock_guard lock(mutex);
        QuestionEntry* found = phase == ExchangePhase::Finished ? nullptr : find_question(id);
        if (!found)
            return;
        QuestionEntry entry = std::move(*found);
        std::erase_if(questions, [id](const QuestionEntry& question) { return question.id == id; });
        if (entry.timer)
            cancel_timer(actions, *entry.timer);
        if (entry.redirect) {
            switch (answer.kind()) {
            case Answer::Kind::Stop:
                finish_with_response(std::move(entry.response), actions);
                break;
            case Answer::Kind::Cancel:
                finish_with_error(HttpError::cancelled(), actions);
                break;
            default:
                ++redirects;
                restart(std::move(*entry.follow_up), actions);
                break;
            }
        } else {
            apply_credential_answer(*this, std::move(entry), std::move(answer), actions);
        }
    }
    actions.run();
}

void Exchange::credit_rule(Actions& actions)
{
    if (terminal.kind != TerminalState::Kind::None || terminal_delivered)
        return;
    const auto queued = static_cast<uint32_t>(std::min<size_t>(queue.size(), CREDIT_WINDOW));
    if (queued + outstanding <= CREDIT_REFILL) {
        const uint32_t credit = CREDIT_WINDOW - (queued + outstanding);
        outstanding = CREDIT_WINDOW - queued;
        grant_credit(credit, actions);
    }
}

void Exchange::notify_consumer(Actions& actions)
{
    if (body_observer) {
        actions.add([self = shared_from_this()] { self->pump_body_observer(); });
    } else if (consumer_waker) {
        actions.add([waker = std::move(consumer_waker)] { waker.wake(); });
        consumer_waker = Waker();
    }
}

BodyEvent Exchange::next_event(const Waker& waker)
{
    Actions actions;
    BodyEvent result;
    {
        std::lock_guard lock(mutex);
        if (!queue.empty()) {
            result = BodyEvent::of_chunk(std::move(queue.front()));
            queue.pop_front();
        } else {
            TerminalState taken = std::exchange(terminal, TerminalState {});
            switch (taken.kind) {
            case TerminalState::Kind::None:
                result = terminal_delivered ? BodyEvent::end() : BodyEvent::pending();
                break;
            case TerminalState::Kind::End:
                terminal_delivered = true;
                result = BodyEvent::end();
                break;
            case TerminalState::Kind::Failed:
                terminal_delivered = true;
                result = BodyEvent::failed(std::move(taken.error));
                break;
            }
        }
        credit_rule(actions);
        if (result.kind == BodyEvent::Kind::Pending)
            consumer_waker = waker;
    }
    actions.run();
    if (result.kind == BodyEvent::Kind::End || result.kind == BodyEvent::Kind::Failed)
        finish_and_run();
    return result;
}

void Exchange::finish_and_run()
{
    Actions actions;
    {
        std::lock_guard lock(mutex);
        if (phase != ExchangePhase::Finished) {
            phase = ExchangePhase::Finished;
            finish(actions);
        }
    }
    actions.run();
}

std::optional<TransferMetrics> Exchange::metrics()
{
    std::lock_guard lock(mutex);
    return transfer_metrics;
}

void Exchange::set_body_observer(std::unique_ptr<BodyObserver> observer)
{
    {
        std::unique_ptr<BodyObserver> replaced;
        std::lock_guard lock(mutex);
        if (phase == ExchangePhase::Finished && cancelled) {
            replaced = std::move(observer);
        } else {
            replaced = std::move(body_observer);
            body_observer = std::move(observer);
        }
        // `replaced` is destroyed after the lock is released (declared before the guard).
        (void)replaced;
    }
    pump_body_observer();
}

void Exchange::pump_body_observer()
{
    for (;;) {
        Actions actions;
        std::unique_ptr<BodyObserver> observer;
        BodyEvent delivery;
        std::optional<TransferMetrics> end_metrics;
        {
            std::lock_guard lock(mutex);
            if (!body_observer || delivering)
                return;
            if (!queue.empty()) {
                delivery = BodyEvent::of_chunk(std::move(queue.front()));
                queue.pop_front();
            } else if (terminal.kind == TerminalState::Kind::End) {
                terminal = TerminalState {};
                terminal_delivered = true;
                delivery = BodyEvent::end();
                end_metrics = transfer_metrics;
            } else if (terminal.kind == TerminalState::Kind::Failed) {
                delivery = BodyEvent::failed(std::move(terminal.error));
                terminal = TerminalState {};
                terminal_delivered = true;
            }
            credit_rule(actions);
            if (delivery.kind != BodyEvent::Kind::Pending) {
                observer = std::move(body_observer);
                delivering = true;
            }
        }
        actions.run();
        if (!observer)
            return;
        switch (delivery.kind) {
        case BodyEvent::Kind::Chunk:
            observer->chunk(std::move(delivery.chunk));
            break;
        case BodyEvent::Kind::End:
            observer->end(std::move(end_metrics));
            break;
        case BodyEvent::Kind::Failed:
            observer->failed(std::move(delivery.error));
            break;
        case BodyEvent::Kind::Pending:
            break;
        }
        const bool over = delivery.kind != BodyEvent::Kind::Chunk;
        {
            std::lock_guard lock(mutex);
            delivering = false;
            if (!over && !(phase == ExchangePhase::Finished && cancelled) && !body_observer)
                body_observer = std::move(observer);
            if (over && phase != ExchangePhase::Finished) {
                phase = ExchangePhase::Finished;
                finish(actions);
            }
        }
        observer.reset();
        actions.run();
        if (over)
            return;
    }
}

void Exchange::cancel()
{
    Actions actions;
    {
        std::lock_guard lock(mutex);
        if (phase == ExchangePhase::Finished)
            return;
        phase = ExchangePhase::Finished;
        cancelled = true;
        terminal = TerminalState {};
        queue.clear();
        if (consumer_waker) {
            actions.add([waker = std::move(consumer_waker)] { waker.wake(); });
            consumer_waker = Waker();
        }
        finish(actions);
        if (head_observer) {
            actions.add([dropped = std::move(head_observer)] {});
            head_observer = HeadObserver();
        }
        if (body_observer)
            actions.add([dropped = std::shared_ptr<BodyObserver>(std::move(body_observer))] {});
    }
    actions.run();
}

void Exchange::fail(HttpError error)
{
    Actions actions;
    {
        std::lock_guard lock(mutex);
        finish_with_error(std::move(error), actions);
    }
    actions.run();
}

}

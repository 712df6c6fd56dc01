#include "parker.hpp"

#include <zub/http/client.hpp>

namespace zub::http {

Task<Result<HttpResponse, HttpError>> fetch_with_limit(Client client, HttpRequest request, uint64_t limit)
{
    const bool head_request = request.method == HttpMethod::Head;
    ExchangeHandle handle = client.send(std::move(request));
    HeadResult head = co_await handle.head();
    if (!head)
        co_return Err { std::move(head).error() };
    StreamedResponse response = std::move(head).value();
    const bool may_have_body = !head_request && response.status != 204 && response.status != 304;
    if (may_have_body && response.content_length && *response.content_length > limit) {
        ResponseBody dropped = std::move(response).into_body();
        co_return Err { HttpError::body_too_large(limit) };
    }
    Bytes collected;
    for (;;) {
        BodyEvent event = co_await response.body.next();
        switch (event.kind) {
        case BodyEvent::Kind::Chunk:
            if (may_have_body && collected.size() + event.chunk.size() > limit) {
                ResponseBody dropped = std::move(response).into_body();
                co_return Err { HttpError::body_too_large(limit) };
            }
            collected.append(event.chunk);
            break;
        case BodyEvent::Kind::Failed:
            co_return Err { std::move(event.error) };
        case BodyEvent::Kind::End:
        case BodyEvent::Kind::Pending:
            co_return HttpResponse { response.status, std::move(response.headers), std::move(response.url),
                std::move(collected) };
        }
    }
}

const Client& shared_client()
{
    static const Client client = [] {
        ClientBuilder builder;
        builder.cookies = CookieSetting::disabled();
        builder.extra_flag = true;
        return builder.build();
    }();
    return client;
}

ResponseFuture shared_fetch(HttpRequest request) { return shared_client().fetch(std::move(request)); }

Result<BlockingFetch, HttpError> fetch_blocking(HttpRequest request,
    const std::function<bool(uint16_t status, const Headers& headers)>& on_head,
    const std::function<Result<void, HttpError>(const Bytes& chunk)>& on_chunk)
{
    std::optional<ExchangeHandle> handle(shared_client().send(std::move(request)));
    HeadResult head = handle->head_blocking();
    if (!head)
        return Err { std::move(head).error() };
    StreamedResponse response = std::move(head).value();
    handle.reset();
    if (!on_head(response.status, response.headers))
        return Err { HttpError::io("aborted") };
    BlockingFetch result { response.status, std::move(response.headers), 0 };
    for (;;) {
        BodyEvent event = response.body.next_event_blocking();
        if (event.kind == BodyEvent::Kind::Failed)
            return Err { std::move(event.error) };
        if (event.kind != BodyEvent::Kind::Chunk)
            return result;
        result.body_bytes += event.chunk.size();
        if (auto outcome = on_chunk(event.chunk); !outcome)
            return Err { outcome.error() };
    }
}

}

#include "server_support.hpp"
#include "transport_support.hpp"

#include <zub/http/async_provider.hpp>
#include <zub/http/test_server.hpp>
#include <zub/reactive/reply_slot.hpp>
#include <zub/testing/polling.hpp>

#include <gtest/gtest.h>

#include <fstream>

// WebSockets of the asynchronous transport against the test server's "/ws/echo" and a scripted
// Python peer on 127.0.0.1.
namespace zub::http {
namespace {

    using namespace std::chrono_literals;
    using testing::ServerFixture;
    using testing::WsRecorder;

    std::pair<SendCompletion, ReplyReceiver<SendOutcome>> completion()
    {
        auto slot = ReplySlot<SendOutcome>::create();
        return { std::move(slot.sender), std::move(slot.receiver) };
    }

    // The outcome if the send has resolved.
    std::optional<SendOutcome> try_take(ReplyReceiver<SendOutcome>& receiver)
    {
        auto output = receiver.poll(Waker([] {}));
        if (!output || !*output)
            return std::nullopt;
        return std::move(*output).value();
    }

    PreparedRequest ws_request(std::string url)
    {
        PreparedRequest request;
        request.method = "GET";
        request.url = std::move(url);
        return request;
    }

    // A WebSocket peer in python3: the path chooses its behaviour (see SCRIPT). When the connection
    // ends after a close frame came in, it writes the milliseconds from that frame to the end into
    // the file "closed-after".
    class WsPeer {
    public:
        WsPeer()
        {
            std::ofstream(m_dir.path() / "peer.py") << SCRIPT;
            m_command = "exec python3 " + (m_dir.path() / "peer.py").string() + " " + m_dir.path().string();
            int out[2];
            if (::pipe(out) != 0)
                throw std::runtime_error("pipe");
            m_pid = ::fork();
            if (m_pid == 0) {
                ::dup2(out[1], 1);
                ::close(out[0]);
                ::execl("/bin/sh", "sh", "-c", m_command.c_str(), nullptr);
                ::_exit(127);
            }
            ::close(out[1]);
            FILE* reader = ::fdopen(out[0], "r");
            char line[64] = {};
            if (!reader || !std::fgets(line, sizeof line, reader))
                throw std::runtime_error("the peer did not report its port");
            std::fclose(reader);
            m_port = static_cast<uint16_t>(std::stoi(line));
        }
        ~WsPeer()
        {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        std::string url(const std::string& path) const
        {
            return "ws://127.0.0.1:" + std::to_string(m_port) + path;
        }
        std::optional<int> closed_after() const
        {
            std::ifstream in(m_dir.path() / "closed-after");
            int ms = -1;
            if (in >> ms)
                return ms;
            return std::nullopt;
        }

    private:
        static constexpr const char* SCRIPT = R"PY(
import base64, hashlib, os, socket, struct, sys, threading, time
folder = sys.argv[1]

def serve(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        got = conn.recv(65536)
        if not got:
            return
        data += got
    head = data.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")
    path = head[0].split(" ")[1]
    fields = {l.split(":", 1)[0].strip().lower(): l.split(":", 1)[1].strip() for l in head[1:] if ":" in l}
    accept = base64.b64encode(hashlib.sha1((fields["sec-websocket-key"] + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest())
    extra = b""
    if path == "/slow":
        time.sleep(1)
    if path == "/proto-high":
        extra = b"Sec-WebSocket-Protocol: ch\xe9at\r\n"
    if path == "/proto":
        extra = b"Sec-WebSocket-Protocol: chat\r\n"
    conn.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + accept + b"\r\n" + extra + b"\r\n")
    if path in ("/masked", "/masked-silent"):
        conn.sendall(b"\x81\x82\x01\x02\x03\x04" + bytes([ord("h") ^ 1, ord("i") ^ 2]))
    elif path == "/opcode3":
        conn.sendall(b"\x83\x00")
    elif path == "/huge":
        conn.sendall(b"\x82\x7f" + struct.pack(">Q", 2 ** 63) + b"x" * 64)
    elif path == "/close-empty":
        conn.sendall(b"\x88\x00")
    elif path == "/ping":
        conn.sendall(b"\x89\x00\x8a\x00\x81\x05after")
    started = None
    # A silent peer answers nothing after its broken frame; the clock runs from that frame.
    silent = path.endswith("-silent")
    if silent:
        started = time.monotonic()
    try:
        while True:
            got = conn.recv(65536)
            if not got:
                break
            # A close frame from the client (masked, opcode 8) starts the clock; nothing answers it.
            if not silent and started is None and (got[0] & 0x0f) == 8:
                started = time.monotonic()
                # After its own close, the peer ends the connection at the answer.
                if path in ("/close-empty", "/masked", "/opcode3", "/huge"):
                    break
    except OSError:
        pass
    if started is not None:
        with open(os.path.join(folder, "closed-after.tmp"), "w") as out:
            out.write(str(int((time.monotonic() - started) * 1000)))
        os.rename(os.path.join(folder, "closed-after.tmp"), os.path.join(folder, "closed-after"))
    conn.close()

listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print(listener.getsockname()[1], flush=True)
while True:
    conn, _ = listener.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
)PY";

        zub::testing::TempDir m_dir;
        std::string m_command;
        pid_t m_pid { -1 };
        uint16_t m_port { 0 };
    };

    std::optional<SendOutcome> wait_outcome(
        ReplyReceiver<SendOutcome>& receiver, std::chrono::milliseconds limit = 10s)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (auto outcome = try_take(receiver))
                return outcome;
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }

}

TEST(AsyncWebSocket, EchoReadsOnlyWithPermits)
{
    ServerFixture f;
    auto transport = make_async_provider(TransportSettings {});
    WsRecorder recorder;
    auto socket = transport->start_websocket(
        ws_request(f.server.url("/ws/echo").replace(0, 4, "ws")), recorder.sink());
    ASSERT_TRUE(recorder.wait_for<ws_event::Opened>());
    auto [sender, receiver] = completion();
    socket->send(ws::Text { "hello" }, std::move(sender));
    auto sent = wait_outcome(receiver);
    ASSERT_TRUE(sent && *sent);
    // The echo is there, but nothing is read before the first permit.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(recorder.count<ws_event::Message>(), 0u);
    socket->grant(0);
    socket->grant(1);
    ASSERT_TRUE(recorder.wait_for<ws_event::Message>());
    EXPECT_EQ(recorder.all<ws_event::Message>()[0].item, WsItem(ws::Text { "hello" }));
    auto [binary_sender, binary_receiver] = completion();
    socket->send(ws::Binary { std::string("\0\1\2", 3) }, std::move(binary_sender));
    socket->grant(1);
    ASSERT_TRUE(recorder.wait_for<ws_event::Message>(2));
    EXPECT_EQ(recorder.all<ws_event::Message>()[1].item, WsItem(ws::Binary { std::string("\0\1\2", 3) }));
    // Close: Closed at once, and no other terminal event even when the server answers.
    socket->close(1000, "bye");
    ASSERT_EQ(recorder.terminals(), 1u);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(recorder.terminals(), 1u);
    ASSERT_EQ(recorder.count<ws_event::Closed>(), 1u);
    EXPECT_EQ(recorder.all<ws_event::Closed>()[0].code, 1000);
    EXPECT_EQ(recorder.all<ws_event::Closed>()[0].reason, "bye");
    auto [late_sender, late_receiver] = completion();
    socket->send(ws::Text { "late" }, std::move(late_sender));
    auto late = wait_outcome(late_receiver);
    ASSERT_TRUE(late && !*late);
    EXPECT_EQ(late->error(), HttpError::io("WebSocket closed or send queue full"));
}

TEST(AsyncWebSocket, TheSixtyFifthQueuedSendIsRefused)
{
    WsPeer peer;
    auto transport = make_async_provider(TransportSettings {});
    WsRecorder recorder;
    // The peer answers the handshake after a second: until then every send waits in the channel.
    auto socket = transport->start_websocket(ws_request(peer.url("/slow")), recorder.sink());
    std::vector<ReplyReceiver<SendOutcome>> receivers;
    for (int i = 0; i < 65; ++i) {
        auto [sender, receiver] = completion();
        socket->send(ws::Text { std::to_string(i) }, std::move(sender));
        receivers.push_back(std::move(receiver));
    }
    auto refused = try_take(receivers[64]);
    ASSERT_TRUE(refused);
    ASSERT_FALSE(*refused);
    EXPECT_EQ(refused->error(), HttpError::io("WebSocket closed or send queue full"));
    EXPECT_FALSE(try_take(receivers[0]));
    ASSERT_TRUE(recorder.wait_for<ws_event::Opened>());
    for (int i = 0; i < 64; ++i) {
        auto outcome = wait_outcome(receivers[i]);
        ASSERT_TRUE(outcome && *outcome) << i;
    }
    socket->close(1000, {});
}

TEST(AsyncWebSocket, APeerThatIgnoresTheCloseIsAbortedAfter250Ms)
{
    WsPeer peer;
    auto transport = make_async_provider(TransportSettings {});
    WsRecorder recorder;
    auto socket = transport->start_websocket(ws_request(peer.url("/quiet")), recorder.sink());
    ASSERT_TRUE(recorder.wait_for<ws_event::Opened>());
    socket->close(4000, "done");
    ASSERT_EQ(recorder.count<ws_event::Closed>(), 1u);
    std::optional<int> after;
    for (int i = 0; i < 400 && !after; ++i) {
        std::this_thread::sleep_for(10ms);
        after = peer.closed_after();
    }
    ASSERT_TRUE(after);
    EXPECT_GE(*after, 150);
    EXPECT_LE(*after, 2000);
    EXPECT_EQ(recorder.terminals(), 1u);
}

TEST(AsyncWebSocket, OpeningChecksAndPeerFrames)
{
    WsPeer peer;
    auto transport = make_async_provider(TransportSettings {});
    {
        // Nothing is sent: a connection to a closed port would have failed otherwise.
        auto request = ws_request("ws://127.0.0.1:" + std::to_string(testing::closed_port()) + "/");
        request.headers.emplace_back("X-Bad", "a\nb");
        WsRecorder recorder;
        auto socket = transport->start_websocket(std::move(request), recorder.sink());
        ASSERT_TRUE(recorder.wait_for<ws_event::Failed>());
        EXPECT_EQ(recorder.all<ws_event::Failed>()[0].error, HttpError::io("failed to parse header value"));
    }
    struct Case {
        const char* name;
        const char* path;
        std::vector<std::string> protocols;
        std::optional<std::string> protocol;
    };
    const Case opens[] = {
        { "a protocol byte of 0x80 or more", "/proto-high", { "chat" }, std::nullopt },
        { "a plain protocol", "/proto", { "chat", "superchat" }, "chat" },
    };
    for (const auto& c : opens) {
        SCOPED_TRACE(c.name);
        auto request = ws_request(peer.url(c.path));
        request.protocols = c.protocols;
        WsRecorder recorder;
        auto socket = transport->start_websocket(std::move(request), recorder.sink());
        ASSERT_TRUE(recorder.wait_for<ws_event::Opened>());
        EXPECT_EQ(recorder.all<ws_event::Opened>()[0].protocol, c.protocol);
        socket->close(1000, {});
    }
    {
        WsRecorder recorder;
        auto socket = transport->start_websocket(ws_request(peer.url("/close-empty")), recorder.sink());
        socket->grant(1);
        ASSERT_TRUE(recorder.wait_for<ws_event::Closed>());
        EXPECT_EQ(recorder.all<ws_event::Closed>()[0].code, 1000);
        EXPECT_EQ(recorder.all<ws_event::Closed>()[0].reason, "");
    }
    {
        // Ping and pong cost no credit and are not delivered.
        WsRecorder recorder;
        auto socket = transport->start_websocket(ws_request(peer.url("/ping")), recorder.sink());
        socket->grant(1);
        ASSERT_TRUE(recorder.wait_for<ws_event::Message>());
        EXPECT_EQ(recorder.all<ws_event::Message>()[0].item, WsItem(ws::Text { "after" }));
        socket->close(1000, {});
    }
    const char* broken[] = { "/masked", "/opcode3", "/huge" };
    for (const char* path : broken) {
        SCOPED_TRACE(path);
        WsRecorder recorder;
        auto socket = transport->start_websocket(ws_request(peer.url(path)), recorder.sink());
        socket->grant(5);
        ASSERT_TRUE(recorder.wait_for<ws_event::Failed>());
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(recorder.terminals(), 1u);
        EXPECT_EQ(recorder.count<ws_event::Message>(), 0u);
        EXPECT_EQ(recorder.all<ws_event::Failed>()[0].error.kind(), HttpError::Kind::Io);
    }
}

TEST(AsyncWebSocket, APeerSilentAfterAProtocolErrorDoesNotKeepTheConnection)
{
    // The peer sends a masked frame, then neither answers the close nor ends the connection.
    WsPeer peer;
    auto transport = make_async_provider(TransportSettings {});
    WsRecorder recorder;
    auto socket = transport->start_websocket(ws_request(peer.url("/masked-silent")), recorder.sink());
    socket->grant(1);
    ASSERT_TRUE(recorder.wait_for<ws_event::Failed>(1, 3s));
    EXPECT_EQ(recorder.terminals(), 1u);
    EXPECT_EQ(recorder.all<ws_event::Failed>()[0].error.kind(), HttpError::Kind::Io);
    ASSERT_TRUE(zub::testing::poll_until([&] { return peer.closed_after().has_value(); }, 3s));
    EXPECT_LT(*peer.closed_after(), 1500);
}

}

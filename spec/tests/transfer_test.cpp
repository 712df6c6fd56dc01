#include <zub/spec/transfer.hpp>
#include <zub/testing/support.hpp>

#include <zub/reactive/log.hpp>
#include <zub/reactive/panic.hpp>

#include <gtest/gtest.h>

using namespace zub::spec;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

TransferRepresentation rep(std::string type, std::string_view data)
{
    return { std::move(type), std::make_shared<const Bytes>(bytes(data)) };
}

TransferPayload one(std::string type, std::string_view data)
{
    return { { { { rep(std::move(type), data) } } } };
}

void put(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

const Bytes EXAMPLE = [] {
    Bytes b = bytes(std::string_view("ZUBDND\0\1", 8));
    put(b, 1);
    put(b, 1);
    put(b, 10);
    put(b, 3);
    auto tail = bytes("text/plainabc");
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}();

bool same(const TransferPayload& a, const TransferPayload& b)
{
    if (a.items.size() != b.items.size())
        return false;
    for (size_t i = 0; i < a.items.size(); ++i) {
        const auto& x = a.items[i].representations;
        const auto& y = b.items[i].representations;
        if (x.size() != y.size())
            return false;
        for (size_t k = 0; k < x.size(); ++k)
            if (x[k].mime_type != y[k].mime_type || *x[k].data != *y[k].data)
                return false;
    }
    return true;
}

TEST(TransferEncode, ExampleBytes)
{
    auto blob = transfer_encode(one("text/plain", "abc"));
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->size(), 37u);
    EXPECT_EQ(*blob, EXAMPLE);
    auto back = transfer_decode(*blob);
    ASSERT_TRUE(back);
    EXPECT_TRUE(same(*back, one("text/plain", "abc")));
}

TEST(TransferRoundTrip, OrderAndSharingKept)
{
    TransferPayload p;
    for (int i = 0; i < 256; ++i) {
        TransferItem item;
        item.representations.push_back(rep("text/plain", std::to_string(i)));
        if (i % 7 == 0)
            item.representations.push_back(rep("image/png", std::string(i, '\xff')));
        if (i == 3)
            item.representations.push_back(rep("application/x-empty", ""));
        p.items.push_back(item);
    }
    auto blob = transfer_encode(p);
    ASSERT_TRUE(blob);
    auto back = transfer_decode(*blob);
    ASSERT_TRUE(back);
    EXPECT_TRUE(same(*back, p));
    EXPECT_EQ(payload_mime_types(*back),
        (std::vector<std::string> { "text/plain", "image/png", "application/x-empty" }));
    EXPECT_EQ(back->items[3].data_for("application/x-empty")->size(), 0u);
    EXPECT_FALSE(back->items[3].data_for("Text/Plain"));
}

TEST(TransferEncode, RuleBreaksFail)
{
    auto many = [](size_t items, size_t reps) {
        TransferPayload p;
        for (size_t i = 0; i < items; ++i) {
            TransferItem item;
            for (size_t k = 0; k < reps; ++k)
                item.representations.push_back(rep("x/t" + std::to_string(k), "d"));
            p.items.push_back(item);
        }
        return p;
    };
    TransferPayload dup;
    dup.items.push_back({ { rep("text/plain", "a"), rep("text/plain", "b") } });
    TransferPayload big;
    big.items.push_back(
        { { { "a/b", std::make_shared<const Bytes>(TRANSFER_MAX_BYTES - 12 - 4 - 8 - 3 + 1) } } });
    TransferPayload fits;
    fits.items.push_back(
        { { { "a/b", std::make_shared<const Bytes>(TRANSFER_MAX_BYTES - 12 - 4 - 8 - 3) } } });
    struct Case {
        const char* name;
        TransferPayload payload;
        bool ok;
    } cases[] = {
        { "duplicate_type", dup, false },
        { "transfer_mime_inside", one(std::string(TRANSFER_MIME), "x"), false },
        { "invalid_type", one("text", "x"), false },
        { "33_representations", many(1, 33), false },
        { "32_representations", many(1, 32), true },
        { "257_items", many(257, 1), false },
        { "no_items", many(0, 1), false },
        { "empty_item", many(1, 0), false },
        { "one_byte_over_64_mib", big, false },
        { "exactly_64_mib", fits, true },
    };
    for (const Case& c : cases) {
        auto blob = transfer_encode(c.payload);
        EXPECT_EQ(blob.has_value(), c.ok) << c.name;
        if (blob) {
            EXPECT_LE(blob->size(), TRANSFER_MAX_BYTES);
            EXPECT_TRUE(transfer_decode(*blob)) << c.name;
        }
    }
}

TEST(TransferDecode, MalformedVariantsGiveNone)
{
    auto with = [](auto change) {
        Bytes b = EXAMPLE;
        change(b);
        return b;
    };
    auto set32 = [](Bytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    Bytes two_same;
    {
        two_same = bytes(std::string_view("ZUBDND\0\1", 8));
        put(two_same, 1);
        put(two_same, 2);
        for (int i = 0; i < 2; ++i) {
            put(two_same, 3);
            put(two_same, 0);
            auto t = bytes("a/b");
            two_same.insert(two_same.end(), t.begin(), t.end());
        }
    }
    struct Case {
        const char* name;
        Bytes input;
    } cases[] = {
        { "extra_byte", with([](Bytes& b) { b.push_back(0); }) },
        { "byte_7_changed", with([](Bytes& b) { b[7] = 2; }) },
        { "byte_6_changed", with([](Bytes& b) { b[6] = 1; }) },
        { "signature_changed", with([](Bytes& b) { b[0] = 'z'; }) },
        { "empty", {} },
        { "eleven_bytes", Bytes(EXAMPLE.begin(), EXAMPLE.begin() + 11) },
        { "truncated_before_m", Bytes(EXAMPLE.begin(), EXAMPLE.begin() + 14) },
        { "truncated_before_lengths", Bytes(EXAMPLE.begin(), EXAMPLE.begin() + 20) },
        { "truncated_type", Bytes(EXAMPLE.begin(), EXAMPLE.begin() + 30) },
        { "truncated_data", Bytes(EXAMPLE.begin(), EXAMPLE.end() - 1) },
        { "zero_items", with([&](Bytes& b) { set32(b, 8, 0); }) },
        { "257_items", with([&](Bytes& b) { set32(b, 8, 257); }) },
        { "two_items_declared", with([&](Bytes& b) { set32(b, 8, 2); }) },
        { "zero_reps", with([&](Bytes& b) { set32(b, 12, 0); }) },
        { "33_reps", with([&](Bytes& b) { set32(b, 12, 33); }) },
        { "type_length_256", with([&](Bytes& b) { set32(b, 16, 256); }) },
        { "type_length_zero", with([&](Bytes& b) { set32(b, 16, 0); }) },
        { "type_length_past_end", with([&](Bytes& b) { set32(b, 16, 200); }) },
        { "data_length_huge", with([&](Bytes& b) { set32(b, 20, 0xFFFFFFFF); }) },
        { "data_length_short", with([&](Bytes& b) { set32(b, 20, 2); }) },
        { "bad_utf8_type", with([](Bytes& b) { b[24] = 0xC3; }) },
        { "invalid_type_char", with([](Bytes& b) { b[24] = ' '; }) },
        { "transfer_mime_type",
            [] {
                Bytes b = bytes(std::string_view("ZUBDND\0\1", 8));
                put(b, 1);
                put(b, 1);
                put(b, static_cast<uint32_t>(TRANSFER_MIME.size()));
                put(b, 0);
                auto t = bytes(TRANSFER_MIME);
                b.insert(b.end(), t.begin(), t.end());
                return b;
            }() },
        { "duplicate_type_in_item", two_same },
        { "oversized", Bytes(TRANSFER_MAX_BYTES + 1, 0) },
    };
    for (const Case& c : cases)
        EXPECT_FALSE(transfer_decode(c.input)) << c.name;
    // The duplicate case is well-formed apart from the repeated type.
    two_same[two_same.size() - 1] = 'c';
    EXPECT_TRUE(transfer_decode(two_same));
}

TEST(TransferDecode, EveryTruncationOfAValidBlobIsNone)
{
    TransferPayload p;
    p.items.push_back({ { rep("text/plain", "hello"), rep("text/html", "<b>hi</b>") } });
    p.items.push_back({ { rep("image/png", std::string(40, 'x')) } });
    Bytes blob = *transfer_encode(p);
    for (size_t n = 0; n < blob.size(); ++n) {
        // A copy of exactly n bytes: ASan sees any read past it.
        Bytes prefix(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(transfer_decode(prefix)) << n;
    }
}

TEST(MimeType, Validity)
{
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        { "text/plain", true },
        { "Text/Plain", true },
        { "application/vnd.zub.card+json", true },
        { "a/b!#$&^_-.", true },
        { "text", false },
        { "/plain", false },
        { "text/", false },
        { "text/plain/x", false },
        { "text/plain; charset=utf-8", false },
        { "text/pl ain", false },
        { "", false },
        { "/", false },
        { "text/pl\xc3\xa9", false },
        { "a/" + std::string(253, 'b'), true },
        { "a/" + std::string(254, 'b'), false },
        { "te*t/plain", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_valid_mime_type(c.text), c.valid) << c.text;
}

TEST(UriList, Paths)
{
    using Paths = std::optional<std::vector<std::string>>;
    struct Case {
        const char* name;
        std::string input;
        Paths expected;
    } cases[] = {
        { "percent_space", "file:///tmp/a%20b", std::vector<std::string> { "/tmp/a b" } },
        { "localhost", "file://localhost/x", std::vector<std::string> { "/x" } },
        { "other_host", "file://host/x", std::nullopt },
        { "mixed_schemes", "file:///a\r\nhttp://x/y\r\n", std::nullopt },
        { "comments_and_blanks", "# c\r\n\r\n  file:///a  \r\nfile:///b%2F%2f\n",
            std::vector<std::string> { "/a", "/b//" } },
        { "truncated_percent", "file:///a%2", std::nullopt },
        { "bad_percent", "file:///a%zz", std::nullopt },
        { "nul_decoded", "file:///a%00", std::nullopt },
        { "nul_written", std::string("file:///a\0b", 11), std::nullopt },
        { "query", "file:///a?b", std::nullopt },
        { "fragment", "file:///a#b", std::nullopt },
        { "prefix_alone", "file://", std::nullopt },
        { "only_comments", "# nothing\n", std::nullopt },
        { "empty", "", std::nullopt },
        { "not_utf8", "file:///\xff", std::nullopt },
        { "decoded_non_utf8_allowed", "file:///%ff", std::vector<std::string> { "/\xff" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_uri_list_paths(bytes(c.input)), c.expected) << c.name;

    std::string list;
    for (int i = 0; i < 256; ++i)
        list += "file:///f" + std::to_string(i) + "\n";
    EXPECT_EQ(parse_uri_list_paths(bytes(list))->size(), 256u);
    list += "file:///one-too-many\n";
    EXPECT_FALSE(parse_uri_list_paths(bytes(list)));
}

struct Calls {
    int enter { 0 };
    int leave { 0 };
    int drop { 0 };
};

DropTarget counting_target(Calls& calls, std::vector<std::string> types)
{
    DropTarget t;
    t.accepted_types = std::move(types);
    t.on_drop = [&calls](DropEvent e) {
        ++calls.drop;
        return !e.items.items.empty();
    };
    t.on_enter = [&calls](const DropOffer&) { ++calls.enter; };
    t.on_leave = [&calls]() { ++calls.leave; };
    return t;
}

TEST(DropTarget, HoverEdges)
{
    Calls calls;
    DropTarget t = counting_target(calls, { "text/plain" });
    DropOffer wrong { { "image/png" }, { 1 }, 0, 0, false };
    DropOffer right { { "image/png", "text/plain" }, { 1 }, 0, 0, false };
    DropOffer no_copy { { "text/plain" }, { 0 }, 0, 0, false };

    EXPECT_EQ(drop_target_hover(t, wrong), 0);
    EXPECT_EQ(calls.leave, 0); // was not hovering
    EXPECT_EQ(drop_target_hover(t, right), 1);
    EXPECT_TRUE(*t.hovering);
    EXPECT_EQ(drop_target_hover(t, right), 1);
    EXPECT_EQ(calls.enter, 1);
    EXPECT_EQ(drop_target_hover(t, wrong), 0);
    EXPECT_EQ(calls.leave, 1);
    EXPECT_FALSE(*t.hovering);
    EXPECT_EQ(drop_target_hover(t, no_copy), 0); // operation not allowed by the drag
    drop_target_hover(t, right);
    drop_target_leave(t);
    drop_target_leave(t);
    EXPECT_EQ(calls.leave, 2);
    EXPECT_EQ(calls.enter, 2);
}

TEST(DropTarget, DropHandsOverThePayload)
{
    Calls calls;
    DropTarget t = counting_target(calls, { "text/plain" });
    DropOffer right { { "text/plain" }, { 1 }, 3, 4, true };
    drop_target_hover(t, right);
    EXPECT_TRUE(drop_target_drop(t, right, one("text/plain", "x")));
    EXPECT_EQ(calls.drop, 1);
    EXPECT_EQ(calls.leave, 1);
    EXPECT_FALSE(*t.hovering);
    DropOffer wrong { { "image/png" }, { 1 }, 0, 0, false };
    EXPECT_FALSE(drop_target_drop(t, wrong, one("image/png", "x")));
    EXPECT_EQ(calls.drop, 1);

    // `accept` decides the operation over accepted_types.
    DropTarget custom = counting_target(calls, {});
    custom.accept = [](const DropOffer& o) -> uint8_t { return o.local ? 1 : 0; };
    EXPECT_EQ(drop_target_hover(custom, right), 1);
    EXPECT_EQ(drop_target_hover(custom, wrong), 0);
}

TEST(DropTarget, PanickingCallbacksAreContained)
{
    zub::testing::ScopedEnv level("ZUB_LOG", "error");
    zub::log::init_logging();
    zub::testing::StderrCapture capture;
    DropTarget t;
    t.accepted_types = { "text/plain" };
    t.on_drop = [](DropEvent) -> bool { zub::panic("drop failed"); };
    t.on_enter = [](const DropOffer&) { zub::panic("enter failed"); };
    int leaves = 0;
    t.on_leave = [&] { ++leaves; };
    DropOffer right { { "text/plain" }, { 1 }, 0, 0, false };
    EXPECT_EQ(drop_target_hover(t, right), 1);
    EXPECT_TRUE(*t.hovering); // still updated
    EXPECT_FALSE(drop_target_drop(t, right, one("text/plain", "x")));
    EXPECT_EQ(leaves, 1); // on_leave still called
    t.accept = [](const DropOffer&) -> uint8_t { throw 42; };
    EXPECT_EQ(drop_target_hover(t, right), 0);
    capture.restore();
    EXPECT_EQ(capture.count("panic contained at an FFI boundary: enter failed"), 1u);
    EXPECT_EQ(capture.count("panic contained at an FFI boundary: drop failed"), 1u);
    EXPECT_EQ(capture.count("panic contained at an FFI boundary: <non-string panic>"), 1u);
}

TEST(DropTarget, BoundCallbacksFollowTheScope)
{
    Calls calls;
    auto guard = std::make_shared<DropScopeGuard>();
    guard->scope = zub::reactive::Scope::new_root();
    int in_scope = 0;
    DropTarget t = counting_target(calls, { "text/plain" });
    t.accept = [&](const DropOffer&) -> uint8_t {
        in_scope += zub::reactive::current_scope() == guard->scope;
        return 1;
    };
    t.on_enter = [&](const DropOffer&) {
        in_scope += zub::reactive::current_scope() == guard->scope;
        ++calls.enter;
    };
    DropTarget bound = bind_drop_target(std::move(t), guard);
    DropOffer right { { "text/plain" }, { 1 }, 0, 0, false };
    EXPECT_EQ(drop_target_hover(bound, right), 1);
    EXPECT_EQ(calls.enter, 1);
    EXPECT_EQ(in_scope, 2); // accept and on_enter ran with the piece's scope current
    EXPECT_NE(zub::reactive::current_scope(), guard->scope); // and it was put back
    guard->alive = false;
    EXPECT_EQ(drop_target_hover(bound, right), 0); // accept answers 0 once the scope is gone
    EXPECT_EQ(calls.leave, 0); // on_leave does nothing either
    EXPECT_FALSE(drop_target_drop(bound, right, one("text/plain", "x")));
    EXPECT_EQ(calls.drop, 0);
}

}

namespace {

TEST(DropTarget, ANewTargetRefusesEveryDropAndKeepsNothing)
{
    auto bytes = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t> { 'x', 'y' });
    TransferPayload payload { { TransferItem { { TransferRepresentation { "text/plain", bytes } } } } };
    DropTarget fresh;
    fresh.accepted_types = { "text/plain" };
    ASSERT_TRUE(fresh.on_drop) << "a new target has a drop handler";
    DropOffer offer { { "text/plain" }, { 1 }, 2, 3, false };
    EXPECT_EQ(drop_target_hover(fresh, offer), 1) << "its accepted types still decide the hover";
    EXPECT_FALSE(drop_target_drop(fresh, offer, payload));
    EXPECT_FALSE(*fresh.hovering);
    EXPECT_FALSE(DropTarget::default_drop_handler(DropEvent { payload, 0, 0, true, 1 }));
    EXPECT_EQ(bytes.use_count(), 2) << "only the test's own payload holds the bytes";
    payload.items.clear();
    EXPECT_EQ(bytes.use_count(), 1);

    // Bound to a live scope it still refuses; an installed handler replaces it.
    auto guard = std::make_shared<DropScopeGuard>();
    guard->scope = zub::reactive::Scope::new_root();
    DropTarget bound = bind_drop_target(DropTarget { fresh }, guard);
    EXPECT_FALSE(drop_target_drop(bound, offer, one("text/plain", "x")));
    int taken = 0;
    fresh.on_drop = [&taken](DropEvent) { return ++taken > 0; };
    EXPECT_TRUE(drop_target_drop(fresh, offer, one("text/plain", "x")));
    EXPECT_EQ(taken, 1);
    zub::reactive::Scope::dispose(guard->scope);
}

}

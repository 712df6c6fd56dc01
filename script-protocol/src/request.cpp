#include <zub/script_protocol/request.hpp>

#include <optional>

#include "json_text.hpp"
#include "step_codec.hpp"

namespace zub::script {

namespace {

    std::string read_token(JsonText& text)
    {
        if (text.skip_space() != '"')
            fail(invalid_type(text.read_for_description(), "a string", StepDialect::Wire));
        return text.read_string();
    }

    Request read_object(JsonText& text)
    {
        text.enter();
        text.advance();
        std::optional<std::string> token;
        std::optional<Step> step;
        if (text.skip_space() == '}') {
            text.advance();
        } else {
            do {
                std::string key = text.read_key();
                if (key == "token") {
                    if (token)
                        fail("duplicate field `token`");
                    text.expect_colon();
                    token = read_token(text);
                } else if (key == "step") {
                    if (step)
                        fail("duplicate field `step`");
                    text.expect_colon();
                    step = decode_step_text(text);
                } else {
                    text.expect_colon();
                    text.skip_value();
                }
            } while (text.next_member('}'));
        }
        text.leave();
        if (!token)
            fail("missing field `token`");
        if (!step)
            fail("missing field `step`");
        return { std::move(*token), std::move(*step) };
    }

    Request read_array(JsonText& text)
    {
        constexpr std::string_view EXPECTED = "invalid length {}, expected struct Request with 2 elements";
        auto short_array = [&](int given) {
            std::string message(EXPECTED);
            message.replace(message.find("{}"), 2, std::to_string(given));
            fail(std::move(message));
        };
        text.enter();
        text.advance();
        int c = text.skip_space();
        if (c == ']')
            short_array(0);
        if (c == -1)
            text.fail_ahead("EOF while parsing a list");
        std::string token = read_token(text);
        if (!text.next_member(']'))
            short_array(1);
        Step step = decode_step_text(text);
        c = text.skip_space();
        if (c == ',') {
            text.advance();
            text.fail_ahead(text.skip_space() == ']' ? "trailing comma" : "trailing characters");
        }
        if (c == -1)
            text.fail_ahead("EOF while parsing a list");
        if (c != ']')
            text.fail_ahead("trailing characters");
        text.advance();
        text.leave();
        return { std::move(token), std::move(step) };
    }

}

zub::Result<Request, std::string> parse_request(std::string_view line)
{
    JsonText text(line);
    try {
        int c = text.skip_space();
        Request request;
        if (c == '{')
            request = read_object(text);
        else if (c == '[')
            request = read_array(text);
        else if (c == -1)
            text.fail_ahead("EOF while parsing a value");
        else
            fail(invalid_type(text.read_for_description(), "struct Request", StepDialect::Wire));
        if (text.skip_space() != -1)
            text.fail_ahead("trailing characters");
        return request;
    } catch (DecodeFailure& failure) {
        return zub::Err { failure.positioned ? std::move(failure.message) : text.here(failure.message) };
    }
}

}

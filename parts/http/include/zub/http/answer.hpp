#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace zub::http {

// The application's answer to a pending question of an exchange (a redirect decision or a
// credential request). A question whose decision time runs out, or whose responder is dropped
// unanswered, receives Default.
class Answer {
public:
    enum class Kind : uint8_t { Default, Stop, Credentials, Token, Cancel, TrustServer, DistrustServer };

    static Answer default_answer() { return Answer(Kind::Default); }
    // A redirect: deliver the redirect response as the final response.
    static Answer stop() { return Answer(Kind::Stop); }
    static Answer credentials(std::string user, std::string password)
    {
        Answer answer(Kind::Credentials);
        answer.m_first = std::move(user);
        answer.m_second = std::move(password);
        return answer;
    }
    static Answer token(std::string token)
    {
        Answer answer(Kind::Token);
        answer.m_first = std::move(token);
        return answer;
    }
    static Answer cancel() { return Answer(Kind::Cancel); }
    // Answers to a transport's server-trust question.
    static Answer trust_server() { return Answer(Kind::TrustServer); }
    static Answer distrust_server() { return Answer(Kind::DistrustServer); }

    Kind kind() const { return m_kind; }
    // Credentials: the user name; Token: the token.
    const std::string& user() const { return m_first; }
    const std::string& token_text() const { return m_first; }
    // Credentials: the password.
    const std::string& password() const { return m_second; }

    bool operator==(const Answer&) const = default;

private:
    explicit Answer(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind;
    std::string m_first;
    std::string m_second;
};

}

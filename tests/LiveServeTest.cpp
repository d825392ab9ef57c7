// The live view's pieces that need no Win32: the request reader, the token
// and Host checks, the answers' bytes and the Server-Sent Events framing.
// Run natively (with the sanitizers too) and under Wine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiler/serve/HttpRequest.h"
#include "profiler/serve/LiveAccess.h"
#include "profiler/serve/LiveAnswers.h"

using profiler::detail::CRequestReader;
using profiler::detail::RequestState;

namespace {

// Checks the live view's pure functions on fixed bytes, with no socket or thread. Request text
// goes through CRequestReader, whose RequestState says whether a head is whole, unfinished or
// refused; the access tests then call the token, query and Host checks directly, and the answer
// tests compare response heads and event frames byte for byte. Read hands over all its bytes in
// one Feed on a new reader, so no state passes from one case to the next. Tests that need the
// parsed request or several pieces keep a reader of their own.
RequestState Read(const std::string& bytes)
{
    CRequestReader reader;
    return reader.Feed(bytes.data(), bytes.size());
}

}  // namespace

TEST(LiveRequest, HeadsAreReadStrictly)
{
    struct Case {
        const char* bytes;
        RequestState state;
    };
    // The second case shows what is tolerated: HTTP/1.0, bare LF line ends, a lower-case field
    // name and no space after the colon. Two cases stay incomplete because the blank line that
    // ends a head has not come. A body is refused by its declared length, so Content-Length 5 is
    // malformed while 0 is complete.
    const std::vector<Case> cases = {
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:80\r\n\r\n", RequestState::complete},
        {"GET /events?token=x HTTP/1.0\nhost:localhost:80\n\n", RequestState::complete},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:80\r\n", RequestState::incomplete},
        {"GET / HTTP/1.1\r\n", RequestState::incomplete},
        {"GET / HTTP/2.0\r\n\r\n", RequestState::malformed},
        {"GET http://evil.example/ HTTP/1.1\r\n\r\n", RequestState::malformed},
        {"GET  / HTTP/1.1\r\n\r\n", RequestState::malformed},
        {"G(T / HTTP/1.1\r\n\r\n", RequestState::malformed},
        {"GET / HTTP/1.1\r\nHost : 127.0.0.1:80\r\n\r\n", RequestState::malformed},
        {"GET / HTTP/1.1\r\nHost: a\r\n folded\r\n\r\n", RequestState::malformed},
        {"GET / HTTP/1.1\r\nNoColon\r\n\r\n", RequestState::malformed},
        {"GET / HTTP/1.1\r\nX: \x01\r\n\r\n", RequestState::malformed},
        {"GET / HTTP/1.1\r\nX: caf\xc3\xa9\r\n\r\n", RequestState::malformed},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", RequestState::malformed},
        {"GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", RequestState::complete},
        {"GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", RequestState::malformed},
        {"\r\n\r\n", RequestState::malformed},
    };
    for (const Case& each : cases)
        EXPECT_EQ(Read(each.bytes), each.state) << each.bytes;
}

TEST(LiveRequest, AHeadPastTheLimitIsTooLargeAndPiecesAddUp)
{
    // No blank line ever comes here, so the size alone must decide: 19 bytes of request line and
    // field name plus kMostRequestBytes of padding.
    std::string large = "GET / HTTP/1.1\r\nX: " + std::string(profiler::detail::kMostRequestBytes, 'a');
    EXPECT_EQ(Read(large), RequestState::tooLarge);
    // Just under the limit is read; the end may come a byte at a time.
    std::string under = "GET / HTTP/1.1\r\nX: " + std::string(profiler::detail::kMostRequestBytes - 30, 'a') + "\r\n\r\n";
    // The head is 19 + (limit - 30) + 4 bytes, 7 under the limit. Fed one byte at a time, even the
    // closing CRLF CRLF is split over four calls, so the reader has to remember what came before.
    CRequestReader reader;
    RequestState state = RequestState::incomplete;
    for (const char c : under)
        state = reader.Feed(&c, 1);
    EXPECT_EQ(state, RequestState::complete);
    EXPECT_EQ(reader.Request().target, "/");
    // Once decided, more bytes change nothing.
    EXPECT_EQ(reader.Feed("garbage", 7), RequestState::complete);
}

TEST(LiveRequest, FieldNamesMatchInAnyCase)
{
    CRequestReader reader;
    const std::string bytes = "GET / HTTP/1.1\r\nhOsT:   127.0.0.1:9  \r\nX-A: 1\r\n\r\n";
    ASSERT_EQ(reader.Feed(bytes.data(), bytes.size()), RequestState::complete);
    // Starts as true so that the false expected below must have been written by Field.
    bool duplicates = true;
    const std::string* host = reader.Request().Field("Host", duplicates);
    ASSERT_NE(host, nullptr);
    // The spaces on both sides of the value are gone, though three came before it and two after.
    EXPECT_EQ(*host, "127.0.0.1:9");
    EXPECT_FALSE(duplicates);
}

TEST(LiveAccess, TokensMatchWholeOnly)
{
    using profiler::detail::TokensMatch;
    // The wrong tokens differ in length by one either way, or at the last or first character only,
    // so a comparison that skips either end or accepts a prefix fails here.
    const std::string token(64, 'a');
    EXPECT_TRUE(TokensMatch(token, token));
    EXPECT_FALSE(TokensMatch(token, std::string(63, 'a')));
    EXPECT_FALSE(TokensMatch(token, token + "a"));
    EXPECT_FALSE(TokensMatch(token, std::string(63, 'a') + "b"));
    EXPECT_FALSE(TokensMatch(token, "b" + std::string(63, 'a')));
    EXPECT_FALSE(TokensMatch(token, ""));
    EXPECT_FALSE(TokensMatch("", ""));   // a view with no token serves no one
    const unsigned char bytes[3] = {0x00, 0xAB, 0xFF};
    // Each byte gives two lower-case hex digits, and the leading zero stays: 0x00 becomes "00", so
    // three bytes make six characters.
    EXPECT_EQ(profiler::detail::TokenText(bytes, 3), "00abff");
}

TEST(LiveAccess, TheQueryAndTheHostAreReadExactly)
{
    using profiler::detail::IsViewHost;
    using profiler::detail::QueryParameter;
    // One flag serves all three calls. The second must set it back to false after the first made
    // it true; the third tells a parameter with no value (found, empty) from one that is absent.
    bool found = false;
    EXPECT_EQ(QueryParameter("/events?a=1&token=abc&b", "token", found), "abc");
    EXPECT_TRUE(found);
    EXPECT_EQ(QueryParameter("/events?tokens=abc", "token", found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(QueryParameter("/?token", "token", found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(profiler::detail::TargetPath("/snapshot.json?token=1"), "/snapshot.json");

    struct Case {
        const char* host;
        bool view;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1:8080", true},      {"localhost:8080", true},      {"LocalHost:8080", true},
        {"127.0.0.1", false},          {"127.0.0.1:80", false},       {"127.0.0.1:80800", false},
        {"evil.example:8080", false},  {"localhost.evil:8080", false}, {"127.0.0.2:8080", false},
        {"[::1]:8080", false},         {"", false},                   {":8080", false},
        {"x127.0.0.1:8080", false},
    };
    for (const Case& each : cases)
        EXPECT_EQ(IsViewHost(each.host, 8080), each.view) << each.host;
}

TEST(LiveAnswers, EveryAnswerForbidsCachingAndSniffingAndNamesNoOrigin)
{
    using namespace profiler::detail;
    const std::string page = PageResponse("<html></html>");
    EXPECT_EQ(page.substr(0, 17), "HTTP/1.1 200 OK\r\n");
    EXPECT_NE(page.find("\r\nContent-Security-Policy: default-src 'none';"), std::string::npos);
    EXPECT_NE(page.find("\r\nContent-Length: 13\r\n"), std::string::npos);
    // The leading CRLF in the two searches below ties each field to the start of a header line, so
    // the same words inside another value would not count.
    for (const std::string& answer : {page, SnapshotResponse("{}"), EventStreamHead(),
                                      RefusalResponse(JudgeUnreadable(RequestState::tooLarge))}) {
        EXPECT_NE(answer.find("\r\nCache-Control: no-store\r\n"), std::string::npos) << answer;
        EXPECT_NE(answer.find("\r\nX-Content-Type-Options: nosniff\r\n"), std::string::npos) << answer;
        EXPECT_EQ(answer.find("Access-Control"), std::string::npos) << answer;
    }
    EXPECT_NE(EventStreamHead().find("Content-Type: text/event-stream\r\n"), std::string::npos);
    // 46 is the whole status line with its CRLF: 13 characters up to the reason, 31 of reason and
    // 2 of line end.
    EXPECT_EQ(RefusalResponse(JudgeUnreadable(RequestState::tooLarge)).substr(0, 46),
              "HTTP/1.1 431 Request Header Fields Too Large\r\n");
}

TEST(LiveAnswers, AnEventPutsEachLineOfItsDataOnADataLine)
{
    using profiler::detail::EventFrame;
    EXPECT_EQ(EventFrame("snapshot", 7, "{\"a\":1}"), "event: snapshot\nid: 7\ndata: {\"a\":1}\n\n");
    // LF, CRLF and a lone CR each end a line, and CRLF counts once, so the three breaks give four
    // data lines. A raw break left in the data would end the field early for the browser's event
    // parser.
    EXPECT_EQ(EventFrame("snapshot", 8, "[1,\n2,\r\n3\r4]"), "event: snapshot\nid: 8\ndata: [1,\ndata: 2,\ndata: 3\ndata: 4]\n\n");
    // Empty data still gets its data line: an event stream parser drops an event that has none.
    EXPECT_EQ(EventFrame("ended", 9, ""), "event: ended\nid: 9\ndata: \n\n");
}

#include "platform/UriList.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(UriListTest, PathsSurviveTheRoundTripByteForByte)
{
    const struct {
        std::string path;
        std::string uri;
    } cases[] = {
        {"/home/u/a.txt", "file:///home/u/a.txt"},
        {"/tmp/with space", "file:///tmp/with%20space"},
        {"/tmp/line\nbreak", "file:///tmp/line%0Abreak"},
        {"/tmp/cr\r", "file:///tmp/cr%0D"},
        {"/tmp/latin1 \xe9\xff", "file:///tmp/latin1%20%E9%FF"},     // not UTF-8
        {"/tmp/utf8 \xc3\xa9", "file:///tmp/utf8%20%C3%A9"},
        {"/tmp/100%#?;,", "file:///tmp/100%25%23%3F%3B%2C"},          // URI syntax characters
        {"/tmp/quote\"'`$", "file:///tmp/quote%22%27%60%24"},
        {"/", "file:///"},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FileUriOfPath(c.path), c.uri);
        EXPECT_EQ(platform::PathOfFileUri(c.uri), c.path) << c.uri;
        paths.push_back(c.path);
    }
    const std::string list = platform::EncodeUriList(paths);
    EXPECT_EQ(list.find('\n'), list.find("\r\n") + 1);  // lines end in CR LF
    EXPECT_EQ(platform::DecodeUriList(list), paths);
}

TEST(UriListTest, ForeignFormsAreReadOrSkipped)
{
    const struct {
        std::string uri;
        std::string path;  // empty: not a local file
    } cases[] = {
        {"file://localhost/etc/hosts", "/etc/hosts"},
        {"FILE:///etc/hosts", "/etc/hosts"},
        {"file:///a%2fb%c3%a9", "/a/b\xc3\xa9"},  // lower-case escapes
        {"file:///tmp/x?query#part", "/tmp/x"},
        {"file://otherhost/etc/hosts", ""},
        {"http://example.org/file", ""},
        {"file:///bad%2", ""},
        {"file:///bad%zz", ""},
        {"file:///tmp/a%00/etc/passwd", ""},  // a NUL would cut the path the system call sees
        {"file:///tmp/a\0b"s, ""},
        {"file:", ""},
        {"/just/a/path", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::PathOfFileUri(c.uri), c.path) << c.uri;

    // A browser's list: a comment, LF-only lines, a web address, a blank line, no final newline.
    const std::string list = "# dragged\nfile:///one\r\nhttp://example.org/x\n\nfile:///two%0Alines\nfile:///three";
    EXPECT_EQ(platform::DecodeUriList(list), (std::vector<std::string>{"/one", "/two\nlines", "/three"}));
    EXPECT_TRUE(platform::DecodeUriList("").empty());
    // Cut short: the first local path, past the comment; the rest is not read.
    EXPECT_EQ(platform::DecodeUriList(list, 1), (std::vector<std::string>{"/one"}));
    EXPECT_EQ(platform::DecodeUriList(list, 2), (std::vector<std::string>{"/one", "/two\nlines"}));
    EXPECT_EQ(platform::DecodeUriList("file:///x%00y\r\nfile:///ok\r\n"), (std::vector<std::string>{"/ok"}));
}

}  // namespace

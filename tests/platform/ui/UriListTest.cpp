/*
 * Holds the conversion between paths and file URIs against GLib's own. Encoding must give the same
 * text, and each side must read the other's output back; decoding refuses a URI with an empty
 * path. Lists put one URI on a line and are split back into paths in the same order.
 */
#include "platform/ui/UriList.h"

#include <gtest/gtest.h>

#include <glib.h>

namespace {

std::string glibUri(const std::string& path)
{
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    // GLib returns null on failure; the empty string stands for that here, as it does in
    // ui::PathFromFileUri.
    std::string text = uri ? uri : "";
    g_free(uri);
    return text;
}

std::string glibPath(const std::string& uri)
{
    gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    std::string text = path ? path : "";
    g_free(path);
    return text;
}

// A percent sign in a name must itself be escaped: written as it stands, "x%41.ogg" would decode
// to "xA.ogg".
const char* const kNames[] = {
    "/music/plain.mp3",       "/music/with space/a b.wav", "/music/100%/x%41.ogg", "/music/#1 hit.mp3",
    "/música/canción ñ.mp3", "/tmp/a?b;c=d&e+f,g$h@i:j", "/tmp/[x]{y}<z>|\"'`^\\", "/",
};

TEST(UriList, EncodesAsGlibAndRoundTrips)
{
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        std::string uri = ui::FileUriFromPath(name);
        EXPECT_EQ(glibUri(name), uri);
        EXPECT_EQ(name, ui::PathFromFileUri(uri));
        EXPECT_EQ(name, glibPath(uri));
    }
}

TEST(UriList, DecodesWhatGlibWritesAndRefusesWhatItRefuses)
{
    EXPECT_EQ("/a b/ñ", ui::PathFromFileUri("file://localhost/a%20b/%C3%B1"));
    EXPECT_EQ("/a b", ui::PathFromFileUri("file:///a%20b"));
    // Not a local file, or a broken or dangerous escape.
    for (const char* uri : {"http://host/x", "file:///a%2", "file:///a%zz", "file:///a%00b",
                            "file:///a%2Fb", "file:relative", "file:///a#frag"}) {
        SCOPED_TRACE(uri);
        EXPECT_EQ("", ui::PathFromFileUri(uri));
        EXPECT_EQ("", glibPath(uri));
    }
    // GLib hands another host's path out; it names no file here.
    EXPECT_EQ("", ui::PathFromFileUri("file://otherhost/x"));
}

TEST(UriList, ListKeepsOrderAndSkipsComments)
{
    // The # has to become %23, since a raw one would start a fragment, which decoding refuses.
    std::vector<std::string> paths = {"/a b", "/c#d", "/ñ"};
    std::string text = ui::EncodeUriList(paths);
    EXPECT_EQ("file:///a%20b\r\nfile:///c%23d\r\nfile:///%C3%B1\r\n", text);
    EXPECT_EQ(paths, ui::DecodeUriList(text));
    // Other writers end lines with LF alone, may leave the last one open
    // and put comments in.
    EXPECT_EQ((std::vector<std::string>{"/x", "", "/y"}),
              ui::DecodeUriList("# from a file manager\nfile:///x\nhttp://h/z\n\nfile:///y"));
}

} // namespace

// The media fixtures, made by tests/fixtures/make_media_fixtures.sh into
// "media-fixtures" in the tests' working folder: once for every test
// process (under a file lock), and again when the script is newer. Other
// fixture sets (the disc fixtures) are made the same way.
#pragma once

#include <cstdlib>
#include <string>

// Runs tests/fixtures/<script> into the folder when it is missing or older
// than the script; the folder's full path, empty when that failed.
inline std::string MakeFixtureFolder(const std::string& script, const std::string& folder)
{
    const char* source = std::getenv("MELODARA_SOURCE_DIR");
    std::string path = std::string(source ? source : ".") + "/tests/fixtures/" + script;
    std::string command = "flock " + folder + ".lock sh -c 'test " + folder + "/.made -nt \"" + path + "\" || { \"" +
                          path + "\" " + folder + " && touch " + folder + "/.made; }'";
    if (std::system(command.c_str()) != 0)
        return std::string();
    char* full = ::realpath(folder.c_str(), nullptr);
    std::string result = full ? full : "";
    std::free(full);
    return result;
}

class MediaFixtures {
public:
    // The folder holding the fixtures; empty when they could not be made.
    static const std::string& Folder()
    {
        static const std::string folder = MakeFixtureFolder("make_media_fixtures.sh", "media-fixtures");
        return folder;
    }
};

// The path of a fixture.
inline std::string MediaFile(const std::string& name)
{
    return MediaFixtures::Folder() + "/" + name;
}

// The disc fixtures of tests/fixtures/make_disc_fixtures.sh.
inline std::string DiscFile(const std::string& name)
{
    static const std::string folder = MakeFixtureFolder("make_disc_fixtures.sh", "disc-fixtures");
    return folder.empty() ? std::string() : folder + "/" + name;
}

// The media fixtures, made by tests/fixtures/make_media_fixtures.sh into
// "media-fixtures" in the tests' working folder: once for every test
// process (under a file lock), and again when the script is newer.
#pragma once

#include <cstdlib>
#include <string>

class MediaFixtures {
public:
    // The folder holding the fixtures; empty when they could not be made.
    static const std::string& Folder()
    {
        static const std::string folder = Make();
        return folder;
    }

private:
    static std::string Make()
    {
        const char* source = std::getenv("MELODARA_SOURCE_DIR");
        std::string script = std::string(source ? source : ".") + "/tests/fixtures/make_media_fixtures.sh";
        std::string command = "flock media-fixtures.lock sh -c 'test media-fixtures/.made -nt \"" + script +
                              "\" || { \"" + script + "\" media-fixtures && touch media-fixtures/.made; }'";
        if (std::system(command.c_str()) != 0)
            return std::string();
        char* cwd = ::realpath("media-fixtures", nullptr);
        std::string folder = cwd ? cwd : "";
        std::free(cwd);
        return folder;
    }
};

// The path of a fixture.
inline std::string MediaFile(const std::string& name)
{
    return MediaFixtures::Folder() + "/" + name;
}

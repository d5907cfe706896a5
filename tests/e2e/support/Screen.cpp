/*
 * Drives the X server through command-line tools, one process for each request, and reads their
 * text output back. Listing windows takes two stages: the server's window tree gives the ids of
 * the program's class, then each id is asked for its map state, place, name and type. Nothing is
 * kept between calls, so a ProgramWindow is a snapshot that goes stale once the window moves. All
 * points, for input as for pixels, count from the top left of the root window.
 */
#include "e2e/support/Screen.h"

#include "e2e/support/Command.h"

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

namespace e2e {

namespace {

// The program's toolkit names the class of all its top-level windows so.
constexpr const char* kWindowClass = "(\"melodara\" \"Melodara\")";

// The ids of the top-level windows of the program's class, from the
// server's whole window tree.
std::vector<unsigned long> WindowsOfClass()
{
    std::vector<unsigned long> ids;
    std::istringstream tree(CommandText({"xwininfo", "-root", "-tree"}));
    for (std::string line; std::getline(tree, line);) {
        if (line.find(kWindowClass) == std::string::npos)
            continue;
        // The id leads the line after some blanks: base 16 skips those, takes the 0x prefix and
        // stops at the blank behind the digits.
        ids.push_back(std::strtoul(line.c_str(), nullptr, 16));
    }
    return ids;
}

// The number behind the first place the label stands; atoi skips the blanks between. A missing
// label gives 0, which a caller can't tell from a real 0. Case counts: "Width:" does not match
// "Border width:".
int Field(const std::string& info, const std::string& label)
{
    const std::size_t at = info.find(label);
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + label.size());
}

// Filled from xwininfo and xprop; false when the window is not on show.
bool Describe(unsigned long id, ProgramWindow& window)
{
    const std::string hex = std::to_string(id);
    const std::string info = CommandText({"xwininfo", "-id", hex});
    // A window may have gone since the tree was read; its output then lacks this line, and it is
    // left out like an unmapped one, before any field is written.
    if (info.find("Map State: IsViewable") == std::string::npos)
        return false;
    window.id = id;
    window.x = Field(info, "Absolute upper-left X:");
    window.y = Field(info, "Absolute upper-left Y:");
    window.width = Field(info, "Width:");
    window.height = Field(info, "Height:");
    const std::string props = CommandText({"xprop", "-id", hex, "WM_NAME", "_NET_WM_WINDOW_TYPE"});
    std::smatch match;
    if (std::regex_search(props, match, std::regex("WM_NAME\\([A-Z_]+\\) = \"([^\"]*)\"")))
        window.name = match[1];
    // The underscore after TYPE skips the property's own label, which goes on with "(ATOM)"; of
    // several types the first listed is taken.
    if (std::regex_search(props, match, std::regex("_NET_WM_WINDOW_TYPE_([A-Z_]+)")))
        window.type = match[1];
    return true;
}

} // namespace

std::string Screen::ArtifactPath(const std::string& name)
{
    const char* build = std::getenv("MELODARA_BUILD_DIR");
    const std::filesystem::path folder = std::filesystem::path(build ? build : ".") / "test-artifacts";
    std::error_code ec;
    // With the error code this does not throw; a folder that can't be made shows later, when the
    // file is written.
    std::filesystem::create_directories(folder, ec);
    return (folder / name).string();
}

std::vector<ProgramWindow> Screen::Windows()
{
    std::vector<ProgramWindow> shown;
    for (unsigned long id : WindowsOfClass()) {
        ProgramWindow window;
        if (Describe(id, window))
            shown.push_back(window);
    }
    return shown;
}

void Screen::Activate(unsigned long id)
{
    // Waits until the window is active, so that keys sent next reach it.
    RunCommand({"xdotool", "windowactivate", "--sync", std::to_string(id)}, 10000);
}

void Screen::Close(unsigned long id)
{
    RunCommand({"wmctrl", "-i", "-c", std::to_string(id)}, 10000);
}

void Screen::Click(int x, int y, int button)
{
    RunCommand({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
    RunCommand({"xdotool", "click", std::to_string(button)});
}

void Screen::Keys(const std::vector<std::string>& keys)
{
    std::vector<std::string> argv{"xdotool", "key", "--delay", "80"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    RunCommand(argv);
}

void Screen::Type(const std::string& text)
{
    RunCommand({"xdotool", "type", "--delay", "60", text});
}

void Screen::Drag(int fromX, int fromY, int toX, int toY)
{
    RunCommand({"xdotool", "mousemove", "--sync", std::to_string(fromX), std::to_string(fromY)});
    RunCommand({"xdotool", "mousedown", "1"});
    constexpr int kSteps = 8;
    // Multiplying before dividing keeps the steps even and ends exactly on the target: from 100 to
    // 150 the points are 106, 112, 118, 125, 131, 137, 143, 150.
    for (int i = 1; i <= kSteps; ++i)
        RunCommand({"xdotool", "mousemove", "--sync", std::to_string(fromX + (toX - fromX) * i / kSteps),
                    std::to_string(fromY + (toY - fromY) * i / kSteps)});
    RunCommand({"xdotool", "mouseup", "1"});
}

bool Screen::Shot(const std::string& name)
{
    return RunCommand({"import", "-window", "root", ArtifactPath(name)}).exitCode == 0;
}

long Screen::Pixel(int x, int y)
{
    const std::string crop = "1x1+" + std::to_string(x) + "+" + std::to_string(y);
    const std::string text =
        CommandText({"import", "-window", "root", "-crop", crop, "-depth", "8", "txt:-"});
    // "# ImageMagick pixel enumeration: ..." then "0,0: (r,g,b)  #RRGGBB  srgb(...)".
    const std::size_t line = text.find('\n');
    // Searching from the line's end passes over the header's own "#". For "#1A2B3C" the result is
    // 0x1A2B3C, as strtol stops at the blank; with no second line it is -1.
    const std::size_t at = line == std::string::npos ? line : text.find('#', line);
    return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + 1, nullptr, 16);
}

std::vector<unsigned char> Screen::GreyLevels(int x, int y, int width, int height)
{
    const std::string crop = std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
                             std::to_string(y);
    const std::string raw = CommandText(
        {"import", "-window", "root", "-crop", crop, "+repage", "-colorspace", "gray", "-depth", "8", "gray:-"});
    // The raw format has one byte a pixel and no header, so 4 x 3 must give 12 bytes. A failed
    // command or an area cut off by the screen's edge gives another count.
    if (raw.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return {};
    return std::vector<unsigned char>(raw.begin(), raw.end());
}

} // namespace e2e

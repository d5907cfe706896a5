// What the program shows on the test's X display, seen from outside as a
// user sees it, and the real mouse and keyboard input a user gives
// (xdotool: the X server's test extension, through the window manager).
#pragma once

#include <string>
#include <vector>

namespace e2e {

// A top-level window of the program, as the X server has it.
struct ProgramWindow {
    unsigned long id = 0;
    std::string name;  // WM_NAME
    std::string type;  // _NET_WM_WINDOW_TYPE without its prefix ("DIALOG", "POPUP_MENU"), empty when unset
    int x = 0, y = 0;  // top left of the window's area on the screen
    int width = 0, height = 0;

    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
};

class Screen {
public:
    // The program's top-level windows that are on the screen now.
    static std::vector<ProgramWindow> Windows();

    // Gives the window the keyboard focus, as a click on it would.
    static void Activate(unsigned long id);
    // Asks the window manager to close the window, as its title bar's close
    // button does: whether or not another of the program's windows holds
    // the focus.
    static void Close(unsigned long id);
    // Real input at screen points.
    static void Click(int x, int y, int button = 1);
    static void Keys(const std::vector<std::string>& keys);
    // Types the text as keys, one character after the other.
    static void Type(const std::string& text);
    // Drags with the left button held, in steps the window manager follows.
    static void Drag(int fromX, int fromY, int toX, int toY);

    // Where a file NAME the test leaves for a user to look at goes:
    // build/test-artifacts/NAME (the folder made when missing).
    static std::string ArtifactPath(const std::string& name);
    // The whole screen into build/test-artifacts/NAME (a PNG); false when it
    // could not be taken.
    static bool Shot(const std::string& name);
    // The colour of one pixel of the screen as 0xRRGGBB, -1 when unknown.
    static long Pixel(int x, int y);
    // An area of the screen as grey levels 0 to 255, row after row; empty
    // when it could not be taken.
    static std::vector<unsigned char> GreyLevels(int x, int y, int width, int height);
};

} // namespace e2e

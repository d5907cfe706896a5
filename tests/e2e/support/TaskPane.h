// Where the task pane shows each task on a first start (no task hidden, no
// label editor, no help file): the pane lays its groups out at fixed
// pixel sizes from the top left of the main window's area, below its
// scroll band when the groups do not fit above the visualisation.
#pragma once

#include "e2e/support/Screen.h"

#include <functional>

namespace e2e {

enum class Task {
    Radio, Ripper, Capture, Edit, Convert, Burn, CopyCd, Player, OnlineSearch, Erase, General, View, Update, About
};

struct Point {
    int x = 0, y = 0;
};

// The middle of the task's row, on the screen.
Point TaskPoint(const ProgramWindow& mainWindow, Task task);
// Whether the pane shows the task's group where TaskPoint has it: the
// group's caption (black) at its place and the row's light face under it.
// Until the pane has its layout, its groups stand elsewhere.
bool ShowsTaskWhereExpected(const ProgramWindow& mainWindow, Task task);
// The same once the user has scrolled the pane to its end (its last group
// in view); TaskPoint's when the pane does not scroll.
Point TaskPointScrolledToEnd(const ProgramWindow& mainWindow, Task task);
// Scrolls the pane to its end by the mouse wheel.
void ScrollPaneToEnd(const ProgramWindow& mainWindow);
// Waits until the skinned button at the screen point (off its text) shows
// its warm face: its form is up and the button enabled.
bool WaitForWarmButton(Point at);
// Opens the task's form as a user does, a click on its row, and waits until
// the program keeps it as the current task ("LastProjectType" is storedAs)
// and its form is up (the button at `button` enabled): the task is stored
// before its form is built, and on a busy machine a click sent in between
// finds no form.
bool OpenTaskForm(const ProgramWindow& mainWindow, Task task, unsigned storedAs, Point button);
// Clicks the task's row until the program has stored the task as the
// current one (a click that reaches a busy program before it takes input
// is lost); false when it never does.
bool ChooseTask(const ProgramWindow& mainWindow, Task task, unsigned storedAs);
// The same at the row's point (a pane scrolled, TaskPointScrolledToEnd).
bool ChooseTaskAt(Point row, unsigned storedAs);
// Whether the program keeps the task as its current one.
bool IsStoredTask(unsigned storedAs);
// Clicks the screen point until what the click does has happened, each
// click waiting a while for it: a click that reaches a busy program before
// it takes input is lost. For a click whose second one does no harm once
// the first was taken (a row chosen, a dialog opened over its window).
bool ClickUntil(Point at, const std::function<bool()>& done, int button = 1);
// More red than blue: a skinned button's enabled face, a selection.
bool IsWarmColour(long colour);

} // namespace e2e

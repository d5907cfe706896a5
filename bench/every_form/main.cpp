// The program's memory after a user has opened every task of the pane once:
// the program started as the start-up benchmark starts it, each task's row
// clicked (xdotool) in the pane's order, each form waited for until it is
// stored as the current task and painted, the online search and the about
// box opened, waited for and closed again; the memory of the start's whole
// process group, the web view's helper processes included, is read while
// the online search is open and at the end: the physical pages the group
// holds, each counted once (ResidentPages), beside the resident sets
// (VmRSS) summed, which count a library's pages once for each process
// that maps it. Run
// under an X server (xvfb-run -a -s "-screen 0 1280x1024x24"
// build/bench/every_form [runs]; MELODARA_BENCH_RUNS, 3 by default). Each
// run prints the group's memory after each task and its processes with the
// online search open and at the end; the verdicts are the medians against
// the goals, at most 150 MiB at the end and 250 MiB with the online search
// open, and last "ratio M", the first median over its goal. Exits with 1
// when a form did not show, with 2 when a goal is missed.
#include "MappedWindow.h"
#include "StartedProgram.h"

#include "bench/support/PairedRuns.h"
#include "e2e/support/TaskPane.h"
#include "e2e/support/Wait.h"

#include "platform/win/Profile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using e2e::Task;

constexpr double kGoalMiB = 150;
constexpr double kSearchGoalMiB = 250;
constexpr int kWaitMs = 60000;
// A form has settled when what it shows stays the same over this many
// looks, 100 ms apart; it is waited for at most kSettleMs.
constexpr int kSettledLooks = 3;
constexpr int kSettleMs = 15000;
// Where the forms begin: right of the task pane.
constexpr int kFormsLeft = 210;

// A task with a form and the index it is stored as; or a task that opens a
// dialog of this title.
struct Step {
    Task task;
    int storedAs;
    const char* dialog;
};

// The pane's tasks in its order (the player is left out: it starts a
// program of its own, which is no part of this program's memory).
constexpr Step kSteps[] = {
    {Task::Radio, 0, nullptr},     {Task::Ripper, 12, nullptr},  {Task::Capture, 1, nullptr},
    {Task::Edit, 2, nullptr},      {Task::Convert, 4, nullptr},  {Task::Burn, 6, nullptr},
    {Task::CopyCd, 3, nullptr},    {Task::OnlineSearch, -1, "Búsqueda Online"},
    {Task::Erase, 10, nullptr},    {Task::General, 13, nullptr}, {Task::View, 14, nullptr},
    {Task::Update, 16, nullptr},   {Task::About, -1, "Acerca de"},
};

const char* NameOf(Task task)
{
    static const char* const names[] = {"radio", "ripper", "capture", "edit", "convert", "burn", "copy",
                                        "player", "online search", "erase", "general", "view", "update",
                                        "about"};
    return names[static_cast<int>(task)];
}

double MiB(long kib)
{
    return kib / 1024.0;
}

// Waits until what the window shows from column fromX on stays the same
// for a few looks; false when it never did in time.
bool Settled(MappedWindow& screen, Window window, int fromX)
{
    unsigned long long last = 0;
    int same = 0;
    return e2e::WaitUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const unsigned long long now = screen.Fingerprint(window, fromX);
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= kSettledLooks;
        },
        kSettleMs);
}

class EveryForm {
public:
    EveryForm(MappedWindow& screen, const std::string& page) : m_screen(screen), m_page(page) {}

    // The group's pages, each counted once.
    struct Memory {
        long endKiB = 0;
        long searchKiB = 0;
    };

    // One run; the group's memory with the online search open and at the
    // end, 0 when it failed.
    Memory Run()
    {
        // The online search opens a page of the benchmark's own.
        StartedProgram program({MELODARA_EXE}, [&] {
            WriteProfileString("Settings", "StationDirectorySearchURL", ("file://" + m_page).c_str());
        });
        const WindowWanted main{"Melodara Audio Studio", 800, 600};
        if (!e2e::WaitUntil([&] { return (m_main = m_screen.Find(main)) != 0 && m_screen.Painted(m_main); },
                            kWaitMs)) {
            std::fprintf(stderr, "every_form: no main window; windows shown:\n%s", m_screen.Describe().c_str());
            return {};
        }
        Settled(m_screen, m_main, 0);
        std::printf("  main window: %.1f MiB\n", MiB(program.Usage().rssKiB));
        if (!GeometryOfMain())
            return {};
        Memory memory;
        for (const Step& step : kSteps) {
            if (!(step.dialog ? OpenDialog(step, program, memory) : OpenForm(step)))
                return {};
            std::printf("  %s: %.1f MiB\n", NameOf(step.task), MiB(program.Usage().rssKiB));
        }
        memory.endKiB = GroupMemory(program, "at the end");
        std::printf("%s", program.Describe().c_str());
        return memory;
    }

private:
    // The group's pages, printed with its resident sets summed.
    static long GroupMemory(const StartedProgram& program, const char* when)
    {
        const ResidentPages pages = program.Pages();
        std::printf("  %s: %.1f MiB in %s (resident sets summed: %.1f MiB)\n", when, MiB(pages.KiB()),
                    pages.Distinct() ? "distinct pages" : "proportional set sizes (no page frames shown)",
                    MiB(program.Usage().rssKiB));
        return pages.KiB();
    }

    bool GeometryOfMain()
    {
        return m_screen.Geometry(m_main, m_window.x, m_window.y, m_window.width, m_window.height);
    }

    e2e::Point RowOf(Task task)
    {
        if (task < Task::Update)
            return e2e::TaskPoint(m_window, task);
        e2e::ScrollPaneToEnd(m_window);
        return e2e::TaskPointScrolledToEnd(m_window, task);
    }

    // Clicks the task's row (again while the program has not taken the
    // click) until it stores the task as the current one, then waits for
    // the form to be painted.
    bool OpenForm(const Step& step)
    {
        const auto stored = [&] { return GetProfileInt("", "LastProjectType", 20) == unsigned(step.storedAs); };
        const bool shown = e2e::WaitUntil([&] {
            const e2e::Point row = RowOf(step.task);
            e2e::Screen::Click(row.x, row.y);
            return e2e::WaitUntil(stored, 5000);
        }, kWaitMs);
        if (!shown) {
            std::fprintf(stderr, "every_form: the %s form did not show\n", NameOf(step.task));
            return false;
        }
        if (!Settled(m_screen, m_main, kFormsLeft))
            std::printf("  (the %s form did not settle)\n", NameOf(step.task));
        return true;
    }

    // Opens the task's dialog by a click on its row, waits until it is
    // painted and has settled, and closes it again; the group's memory
    // while the online search is open goes into memory.
    bool OpenDialog(const Step& step, const StartedProgram& program, Memory& memory)
    {
        const WindowWanted wanted{step.dialog, 100, 100};
        Window dialog = 0;
        const bool shown = e2e::WaitUntil([&] {
            const e2e::Point row = RowOf(step.task);
            e2e::Screen::Click(row.x, row.y);
            return e2e::WaitUntil([&] { return (dialog = m_screen.Find(wanted)) != 0; }, 5000);
        }, kWaitMs);
        if (!shown || !e2e::WaitUntil([&] { return m_screen.Painted(dialog); }, kWaitMs)) {
            std::fprintf(stderr, "every_form: \"%s\" did not show\n", step.dialog);
            return false;
        }
        if (!Settled(m_screen, dialog, 0))
            std::printf("  (\"%s\" did not settle)\n", step.dialog);
        if (step.task == Task::OnlineSearch) {
            memory.searchKiB = GroupMemory(program, "with the online search open");
            std::printf("%s", program.Describe().c_str());
        }
        m_screen.AskToClose(dialog);
        if (!e2e::WaitUntil([&] { return m_screen.Find(wanted) == 0; }, kWaitMs)) {
            std::fprintf(stderr, "every_form: \"%s\" did not close\n", step.dialog);
            return false;
        }
        return true;
    }

    MappedWindow& m_screen;
    std::string m_page;
    Window m_main = 0;
    e2e::ProgramWindow m_window;
};

// A small station directory page, as the online search shows one.
std::string WritePage()
{
    const std::string path = (std::filesystem::temp_directory_path() / "melodara-every-form.html").string();
    std::ofstream page(path);
    page << "<html><body><h1>Emisoras</h1><ul>";
    for (int i = 1; i <= 40; ++i)
        page << "<li><a href=\"http://127.0.0.1:9/playlist.php?id=" << i << "\">Emisora " << i << "</a></li>";
    page << "</ul></body></html>\n";
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "every_form: needs an X server (run under xvfb-run -a)\n");
        return 1;
    }
    MappedWindow screen;
    if (!screen.Connected()) {
        std::fprintf(stderr, "every_form: cannot open the X display\n");
        return 1;
    }
    const int runs = argc > 1 ? std::max(std::atoi(argv[1]), 1) : PairedRunCount(3);
    const std::string page = WritePage();
    EveryForm bench(screen, page);
    const int result = JudgeMedian(runs, {{"150 MiB at the end", 1.0}, {"250 MiB with the online search open", 1.0}},
                                   [&] {
        const EveryForm::Memory memory = bench.Run();
        std::printf("every form opened once: %.1f MiB (goal <= %.0f MiB), with the online search open "
                    "%.1f MiB (goal <= %.0f MiB)\n",
                    MiB(memory.endKiB), kGoalMiB, MiB(memory.searchKiB), kSearchGoalMiB);
        return PairedRun{memory.endKiB > 0 && memory.searchKiB > 0,
                         {MiB(memory.endKiB) / kGoalMiB, MiB(memory.searchKiB) / kSearchGoalMiB}};
    });
    std::filesystem::remove(page);
    return result;
}

// Message 2458 across two runs of a framework application: ticked and
// confirmed with real keys in the first, answered without a box in the
// second, the answer kept in the per-user profile between them.
#include "platform/win/Profile.h"

#include "support/RegistryEnv.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct ProgramRun {
    int status;
    std::string output;
};

ProgramRun runProgram(const std::string& args)
{
    ProgramRun run{-1, {}};
    FILE* p = ::popen((std::string("'") + MESSAGE_BOX_RUNS + "' " + args + " 2>&1").c_str(), "r");
    if (!p)
        return run;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p))
        run.output.append(buffer, n);
    run.status = ::pclose(p);
    return run;
}

} // namespace

TEST(MessageBoxRuns, AnAnswerTickedWithKeysIsKeptForTheNextRun)
{
    RegistryEnv registry;
    TempDir runtime;
    ScopedEnvironment runtimeFolder("XDG_RUNTIME_DIR", runtime.path());
    std::string trace = registry.Dir().file("trace.txt");
    SetProfileRoot("Varnholt Media", "Melodara Box Runs");
    WriteProfileInt("Trace", "TraceMode", 3);
    WriteProfileInt("Trace", "TraceFlag", 1);
    WriteProfileString("Trace", "TraceFileName", trace.c_str());

    ProgramRun first = runProgram("--tick");
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_NE(first.output.find("result 1\n"), std::string::npos) << first.output;
    std::string user = ReadWholeFile(registry.UserFile());
    std::string key = "[HKEY_CURRENT_USER\\Software\\Varnholt Media\\Melodara Box Runs\\MessageBoxes]\n";
    std::size_t at = user.find(key);
    ASSERT_NE(at, std::string::npos) << user;
    EXPECT_EQ(user.compare(at + key.size(), 21, "\"2458\"=dword:00000001"), 0) << user;
    EXPECT_EQ(ReadWholeFile(trace).find("AUTO-Answer"), std::string::npos);

    // No window, no keys: a box on screen would wait for ever, the test's
    // time limit would end it.
    ProgramRun second = runProgram("");
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_NE(second.output.find("result 1\n"), std::string::npos) << second.output;
    EXPECT_NE(ReadWholeFile(trace).find("CVrxMessageBox AUTO-Answer for 2458 'No se ha encontrado ningún codificador "
                                        "MP3': 'Ok' (Default would be 'Ok')"),
              std::string::npos)
        << ReadWholeFile(trace);
}

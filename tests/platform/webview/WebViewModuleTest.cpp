// The browser's module as the program loads it: the real module gives its
// factory, and a module that is missing, no module at all or lacks the
// factory gives a reason that names the file instead of a browser.
#include "platform/webview/WebViewModule.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using ui::WebViewModule;

TEST(WebViewModule, TheProgramsModuleLoadsOnceAndGivesItsFactory)
{
    WebViewModule module(WEBVIEW_MODULE_PATH);
    ASSERT_TRUE(module.Load()) << module.Error();
    EXPECT_NE(module.Factory(), nullptr);
    EXPECT_TRUE(module.Error().empty());
    EXPECT_TRUE(module.Load());
}

TEST(WebViewModule, TheProgramLooksBesideItsOwnFile)
{
    const std::string path = WebViewModule::Program().Path();
    const std::string tail = std::string("/") + ui::kWebViewModuleFile;
    ASSERT_GT(path.size(), tail.size());
    EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
    EXPECT_EQ(path.substr(0, path.size() - tail.size()), std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

struct BadModule {
    const char* what;
    std::string path;
    const char* reason;
};

void PrintTo(const BadModule& bad, std::ostream* out)
{
    *out << bad.what;
}

class WebViewModuleFailure : public ::testing::TestWithParam<BadModule> {};

TEST_P(WebViewModuleFailure, GivesAReasonNamingTheFileAndNoFactory)
{
    const BadModule& bad = GetParam();
    WebViewModule module(bad.path);
    EXPECT_FALSE(module.Load());
    EXPECT_EQ(module.Factory(), nullptr);
    EXPECT_NE(module.Error().find("El navegador integrado no está disponible"), std::string::npos) << module.Error();
    EXPECT_NE(module.Error().find(bad.path), std::string::npos) << module.Error();
    EXPECT_NE(module.Error().find(bad.reason), std::string::npos) << module.Error();
    // Asked again, the same answer without another attempt.
    EXPECT_FALSE(module.Load());
}

std::string TextFile()
{
    static TempDir dir;
    const std::string path = dir.file("melodara-webview.so");
    std::ofstream(path) << "no module\n";
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Modules, WebViewModuleFailure,
    ::testing::Values(BadModule{"Missing", "/nonexistent/melodara-webview.so", "falta el módulo"},
                      BadModule{"NotAModule", TextFile(), "no se puede cargar"},
                      BadModule{"WithoutTheFactory", NOFACTORY_MODULE_PATH, "no tiene MelodaraCreateWebView"}),
    [](const ::testing::TestParamInfo<BadModule>& info) { return std::string(info.param.what); });

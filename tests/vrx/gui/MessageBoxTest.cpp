#include "platform/ui/MessageBox.h"

#include "ScreenShots.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <string>

namespace {

// Presses a key again and again until the box has answered.
// Presses a key again and again until the box has answered; with a path,
// first saves what the box shows.
class Presser : public wxTimer {
public:
    Presser(int key, std::string shot) : m_key(key), m_shot(std::move(shot)) { Start(300); }
    void Notify() override {
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* box = dynamic_cast<wxDialog*>(top); box && box->IsModal()) {
                box->Raise();
                box->SetFocus();
                if (!m_shot.empty()) {
                    wxRect r = box->GetScreenRect();
                    std::string command = "import -window root -crop " + std::to_string(r.width) + "x" +
                                          std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                                          std::to_string(r.y) + " +repage '" + m_shot + "'";
                    EXPECT_EQ(std::system(command.c_str()), 0);
                    m_shot.clear();
                }
                wxUIActionSimulator().Char(m_key);
            }
    }

private:
    int m_key;
    std::string m_shot;
};

int AnswerWithKey(UINT type, int key, std::string shot = "") {
    Presser presser(key, std::move(shot));
    return MessageBox(nullptr, "No hay disco insertado.\nPor favor, insertar un disco y pulsar intentar de nuevo, ó pulsar cancelar.",
                      "Melodara Audio Studio", type);
}

}  // namespace

TEST(PlainMessageBox, ButtonsAnswerWithTheirWindowsIds) {
    struct Case {
        UINT type;
        int key, answer;
    } cases[] = {
        {MB_OKCANCEL | MB_ICONQUESTION, WXK_ESCAPE, IDCANCEL},
        {MB_OKCANCEL | MB_ICONQUESTION, WXK_RETURN, IDOK},
        {MB_RETRYCANCEL | MB_ICONEXCLAMATION, WXK_RETURN, IDRETRY},
        {MB_RETRYCANCEL | MB_ICONEXCLAMATION, WXK_ESCAPE, IDCANCEL},
        {MB_OK, WXK_ESCAPE, IDOK},
    };
    for (const Case& c : cases) EXPECT_EQ(AnswerWithKey(c.type, c.key), c.answer) << c.type << " " << c.key;
    EXPECT_EQ(AnswerWithKey(MB_RETRYCANCEL | MB_ICONEXCLAMATION, WXK_ESCAPE, artifactPath("plain-message-box.png")), IDCANCEL);
}

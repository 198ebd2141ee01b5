// Message boxes over QMessageBox. Every call is recorded; a scripted answer,
// when one is armed, is returned without showing anything (the box still
// takes the focus for that moment, as a shown one would).
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "user/window.h"
#include "recorder.h"
#include "wintest/user.h"
#include "win/user.h"

namespace plat {
namespace {

QPointer<QMessageBox> g_openBox;

struct ButtonChoice {
    QMessageBox::StandardButton button;
    int16_t id;
};

std::vector<ButtonChoice> ButtonsOf(UINT style) {
    using B = QMessageBox;
    switch (style & 0x0F) {
    case 1: return {{B::Ok, IDOK}, {B::Cancel, IDCANCEL}};
    case 2: return {{B::Abort, IDABORT}, {B::Retry, IDRETRY}, {B::Ignore, IDIGNORE}};
    case 3: return {{B::Yes, IDYES}, {B::No, IDNO}, {B::Cancel, IDCANCEL}};
    case 4: return {{B::Yes, IDYES}, {B::No, IDNO}};
    case 5: return {{B::Retry, IDRETRY}, {B::Cancel, IDCANCEL}};
    default: return {{B::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOfStyle(UINT style) {
    switch (style & 0xF0) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace
}  // namespace plat

using namespace plat;

int16_t MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    Record(RecordedCall{"MessageBox", owner, text ? text : "", caption ? caption : "", style});
    ForeignFocusScope focus;
    ScriptedAnswer answer;
    if (TakeScriptedAnswer("MessageBox", &answer)) return answer.result;

    EnsureApplication();
    std::vector<ButtonChoice> buttons = ButtonsOf(style);
    if (NobodyCanAnswer()) return buttons.front().id;
    QWidget* parent = FrameWidgetOf(TopLevelOf(owner));
    QMessageBox box(parent);
    box.setWindowTitle(QString::fromLocal8Bit(caption ? caption : "Error"));
    box.setText(QString::fromLocal8Bit(text ? text : ""));
    box.setIcon(IconOfStyle(style));
    // Task-modal boxes, and boxes without an owner, stop input to every
    // window of the program; others only to the owner's.
    bool task = (style & (MB_TASKMODAL | MB_SYSTEMMODAL)) || !parent;
    box.setWindowModality(task ? Qt::ApplicationModal : Qt::WindowModal);
    QMessageBox::StandardButtons set;
    for (const ButtonChoice& b : buttons) set |= b.button;
    box.setStandardButtons(set);
    box.setDefaultButton(buttons.front().button);
    g_openBox = &box;
    box.exec();
    g_openBox = nullptr;
    QAbstractButton* clicked = box.clickedButton();
    for (const ButtonChoice& b : buttons)
        if (clicked && box.button(b.button) == clicked) return b.id;
    // Closed without a button: Cancel where there is one, else the only answer.
    for (const ButtonChoice& b : buttons)
        if (b.id == IDCANCEL) return IDCANCEL;
    return buttons.size() == 1 ? buttons.front().id : static_cast<int16_t>(IDCANCEL);
}

bool PlatformTest_MessageBoxOpen() { return !g_openBox.isNull() && g_openBox->isVisible(); }

std::string PlatformTest_MessageBoxText() {
    return g_openBox ? g_openBox->text().toLocal8Bit().toStdString() : std::string();
}

bool PlatformTest_MessageBoxAnswer(int16_t id) {
    if (!PlatformTest_MessageBoxOpen()) return false;
    static const std::pair<int16_t, QMessageBox::StandardButton> ids[] = {
        {IDOK, QMessageBox::Ok},       {IDCANCEL, QMessageBox::Cancel}, {IDABORT, QMessageBox::Abort},
        {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}, {IDYES, QMessageBox::Yes},
        {IDNO, QMessageBox::No}};
    for (const auto& [i, button] : ids) {
        if (i != id) continue;
        QAbstractButton* b = g_openBox->button(button);
        if (!b) return false;
        b->click();
        return true;
    }
    return false;
}

void MessageBeep(UINT type) {
    Record(RecordedCall{"MessageBeep", 0, "", "", type});
    EnsureApplication();
    QApplication::beep();
}

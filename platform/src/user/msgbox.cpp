// Message boxes over QMessageBox. Every call is told to an observer; an answer
// it gives is returned without showing anything (the box still
// takes the focus for that moment, as a shown one would).
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include "user/widget.h"
#include "user/window.h"
#include "observer.h"
#include "win/user.h"

namespace plat {
namespace {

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
    Record("MessageBox", owner, text ? text : "", caption ? caption : "", style);
    ForeignFocusScope focus;
    if (int16_t answer = 0; TakeScriptedAnswer("MessageBox", &answer, nullptr)) return answer;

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
    // Qt makes a window-modal box a sheet, which a Wayland desktop shows
    // without a title bar; a plain owned dialog keeps its caption and stays
    // modal all the same.
    box.setWindowFlags((box.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    // Qt holds a box to the size of its text.
    LetMaximise(&box);
    QMessageBox::StandardButtons set;
    for (const ButtonChoice& b : buttons) set |= b.button;
    box.setStandardButtons(set);
    box.setDefaultButton(buttons.front().button);
    NoteShowing(Showing::MessageBox, &box);
    box.exec();
    NoteShowing(Showing::MessageBox, nullptr);
    QAbstractButton* clicked = box.clickedButton();
    for (const ButtonChoice& b : buttons)
        if (clicked && box.button(b.button) == clicked) return b.id;
    // Closed without a button: Cancel where there is one, else the only answer.
    for (const ButtonChoice& b : buttons)
        if (b.id == IDCANCEL) return IDCANCEL;
    return buttons.size() == 1 ? buttons.front().id : static_cast<int16_t>(IDCANCEL);
}

void MessageBeep(UINT type) {
    Record("MessageBeep", 0, "", "", type);
    EnsureApplication();
    QApplication::beep();
}

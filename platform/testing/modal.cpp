// Working the menus, message boxes and file dialogs the layer has open, as a
// person would: the layer tells the kit of each as it opens and ends.
#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

#include <utility>

#include "kit.h"
#include "wintest/savedlg.h"

namespace {

using plat::Showing;
using wintest::TheKit;

template <class T>
T* OpenOf(Showing what) {
    auto* w = qobject_cast<T*>(TheKit().Open(what));
    return w && w->isVisible() ? w : nullptr;
}

QString Plain(const QString& s) {
    QString r = s;
    r.remove('&');
    return r;
}

// An item is named by its text, with or without the '&' marks and with or
// without the key shown after its tab.
bool Names(const QString& item, const QString& want) {
    if (item == want || Plain(item) == Plain(want)) return true;
    qsizetype tab = item.indexOf('\t');
    return tab >= 0 && !want.contains('\t') && Plain(item.left(tab)) == Plain(want);
}

QAction* FindAction(QMenu* m, const std::string& text) {
    if (!m) return nullptr;
    QString want = QString::fromLocal8Bit(text.c_str());
    for (QAction* a : m->actions())
        if (!a->isSeparator() && Names(a->text(), want)) return a;
    return nullptr;
}

QMenu* FollowPath(const std::vector<std::string>& path, size_t count) {
    QMenu* m = qobject_cast<QMenu*>(TheKit().Open(Showing::Menu));
    for (size_t i = 0; m && i < count; ++i) {
        QAction* a = FindAction(m, path[i]);
        m = a ? a->menu() : nullptr;
    }
    return m;
}

bool Accept(Showing what, const char* path, bool typed) {
    auto* dialog = OpenOf<QFileDialog>(what);
    if (!dialog || !path) return false;
    // The name field is the dialog's one line edit that takes a file name.
    auto* field = typed ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (field) field->setText(QFile::decodeName(QByteArray(path)));
    else dialog->selectFile(QFile::decodeName(QByteArray(path)));
    static_cast<QDialog*>(dialog)->accept();  // as the Open or Save button does
    return true;
}

std::string Folder(Showing what) {
    auto* dialog = OpenOf<QFileDialog>(what);
    return dialog ? QFile::encodeName(dialog->directory().absolutePath()).toStdString() : std::string();
}

bool Cancel(Showing what) {
    auto* dialog = OpenOf<QFileDialog>(what);
    if (!dialog) return false;
    dialog->reject();
    return true;
}

}  // namespace

// ---------------------------------------------------------------- menus

bool PlatformTest_MenuOpen() { return OpenOf<QMenu>(Showing::Menu) != nullptr; }

std::vector<TestMenuItem> PlatformTest_MenuItems(const std::vector<std::string>& path) {
    std::vector<TestMenuItem> out;
    QMenu* m = FollowPath(path, path.size());
    if (!m) return out;
    for (QAction* a : m->actions()) {
        TestMenuItem t;
        t.separator = a->isSeparator();
        t.text = a->text().toLocal8Bit().toStdString();
        t.checked = a->isChecked();
        t.grayed = !a->isEnabled();
        t.popup = a->menu() != nullptr;
        out.push_back(t);
    }
    return out;
}

bool PlatformTest_MenuChoose(const std::vector<std::string>& path) {
    if (path.empty() || !PlatformTest_MenuOpen()) return false;
    QMenu* m = FollowPath(path, path.size() - 1);
    QAction* a = FindAction(m, path.back());
    if (!a || a->menu() || !a->isEnabled()) return false;
    a->trigger();
    return true;
}

void PlatformTest_MenuClose() {
    if (QWidget* m = TheKit().Open(Showing::Menu)) m->hide();
}

bool PlatformTest_MenuPosition(POINT* pt) {
    QMenu* m = OpenOf<QMenu>(Showing::Menu);
    if (!m || !pt) return false;
    QPoint p = m->pos();
    pt->x = static_cast<int16_t>(p.x());
    pt->y = static_cast<int16_t>(p.y());
    return true;
}

// ---------------------------------------------------------------- message boxes

bool PlatformTest_MessageBoxOpen() { return OpenOf<QMessageBox>(Showing::MessageBox) != nullptr; }

std::string PlatformTest_MessageBoxText() {
    auto* box = qobject_cast<QMessageBox*>(TheKit().Open(Showing::MessageBox));
    return box ? box->text().toLocal8Bit().toStdString() : std::string();
}

bool PlatformTest_MessageBoxAnswer(int16_t id) {
    QMessageBox* box = OpenOf<QMessageBox>(Showing::MessageBox);
    if (!box) return false;
    static const std::pair<int16_t, QMessageBox::StandardButton> ids[] = {
        {IDOK, QMessageBox::Ok},       {IDCANCEL, QMessageBox::Cancel}, {IDABORT, QMessageBox::Abort},
        {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}, {IDYES, QMessageBox::Yes},
        {IDNO, QMessageBox::No}};
    for (const auto& [i, button] : ids) {
        if (i != id) continue;
        QAbstractButton* b = box->button(button);
        if (!b) return false;
        b->click();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- file dialogs

bool PlatformTest_FileDialogOpen() { return OpenOf<QFileDialog>(Showing::OpenDialog) != nullptr; }
bool PlatformTest_FileDialogAccept(const char* path) { return Accept(Showing::OpenDialog, path, false); }
std::string PlatformTest_FileDialogFolder() { return Folder(Showing::OpenDialog); }
bool PlatformTest_FileDialogCancel() { return Cancel(Showing::OpenDialog); }

bool PlatformTest_SaveDialogOpen() { return OpenOf<QFileDialog>(Showing::SaveDialog) != nullptr; }
bool PlatformTest_SaveDialogAccept(const char* typed) { return Accept(Showing::SaveDialog, typed, true); }
std::string PlatformTest_SaveDialogFolder() { return Folder(Showing::SaveDialog); }
bool PlatformTest_SaveDialogCancel() { return Cancel(Showing::SaveDialog); }

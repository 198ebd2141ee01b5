// GetOpenFileName over a non-native QFileDialog, so it runs in-process on any
// display (Xvfb, offscreen) and tests can work it or answer it by script.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <cstring>
#include <string>
#include <vector>

#include "commdlg/deliver.h"
#include "commdlg/filters.h"
#include "commdlg/folder.h"
#include "user/window.h"
#include "observer.h"
#include "win/commdlg.h"

namespace plat {
namespace {

bool Exists(const std::string& path, bool wholeFile) {
    QFileInfo f(QFile::decodeName(QByteArray(path.c_str())));
    if (wholeFile) return f.isFile();
    return f.absoluteDir().exists();
}

}  // namespace
}  // namespace plat

using namespace plat;

extern "C" BOOL GetOpenFileName(OPENFILENAME* ofn) {
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
    const std::vector<FileFilter> filters = ReadFileFilters(ofn->lpstrFilter);
    std::string title = ofn->lpstrTitle ? ofn->lpstrTitle : "";

    const std::string initialFile(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    if (Observer* o = TheObserver()) {
        std::vector<std::string> shown;
        for (const FileFilter& f : filters) shown.push_back(f.description + "|" + f.pattern);
        o->OpenFileNameGiven(*ofn, shown);
    }
    Record("GetOpenFileName", ofn->hwndOwner, initialFile, title, static_cast<UINT>(ofn->Flags & 0xFFFFu));

    // The dialog takes the keyboard from the focus window while it is open.
    ForeignFocusScope focus;
    int16_t answered = 0;
    std::string answer;
    if (TakeScriptedAnswer("GetOpenFileName", &answered, &answer)) return answered != 0 && DeliverPath(ofn, answer);

    if (NobodyCanAnswer()) return FALSE;
    QFileDialog dialog(FrameWidgetOf(TopLevelOf(ofn->hwndOwner)));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((ofn->Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setWindowTitle(title.empty() ? QStringLiteral("Open") : QString::fromLocal8Bit(title.c_str()));
    const QStringList names = QtFilterNames(filters);
    ShowFilters(dialog, names, ofn->nFilterIndex);
    dialog.setDirectory(StartFolder(ofn->lpstrInitialDir));
    if (!initialFile.empty()) dialog.selectFile(QFile::decodeName(QByteArray(initialFile.c_str())));

    NoteShowing(Showing::OpenDialog, &dialog);
    BOOL result = FALSE;
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) break;
        QByteArray chosen = QFile::encodeName(dialog.selectedFiles().first());
        std::string path(chosen.constData(), static_cast<size_t>(chosen.size()));
        // What the flags forbid keeps the dialog open, as it always did.
        if ((ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(path, true)) continue;
        if ((ofn->Flags & OFN_PATHMUSTEXIST) && !Exists(path, false)) continue;
        result = DeliverPath(ofn, path);
        if (result && !names.isEmpty())
            ofn->nFilterIndex = static_cast<DWORD>(names.indexOf(dialog.selectedNameFilter()) + 1);
        break;
    }
    NoteShowing(Showing::OpenDialog, nullptr);
    return result;
}

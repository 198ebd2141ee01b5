// GetOpenFileName over a non-native QFileDialog, so it runs in-process on any
// display (Xvfb, offscreen) and tests can work it or answer it by script.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <cstring>
#include <string>
#include <vector>

#include "commdlg/filters.h"
#include "commdlg/folder.h"
#include "user/window.h"
#include "observer.h"
#include "win/commdlg.h"

namespace plat {
namespace {

// Puts the path into the caller's buffer with its offsets. A path that does
// not fit the buffer (with its NUL), or whose offsets would not fit 16 bits,
// is refused: the caller's buffer stays as it was.
BOOL Deliver(OPENFILENAME* ofn, const std::string& path) {
    if (path.empty() || path.size() + 1 > ofn->nMaxFile || path.size() > 0xFFFE) return FALSE;
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.rfind('/');
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    NoteChosenFile(path);
    ofn->nFileOffset = static_cast<UINT>(name);
    // Without an extension the offset names the terminating NUL.
    ofn->nFileExtension = static_cast<UINT>(dot != std::string::npos && dot >= name ? dot + 1 : path.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        size_t n = std::min<size_t>(path.size() - name, ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, path.data() + name, n);
        ofn->lpstrFileTitle[n] = 0;
    }
    return TRUE;
}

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
    if (TakeScriptedAnswer("GetOpenFileName", &answered, &answer)) return answered != 0 && Deliver(ofn, answer);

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
        result = Deliver(ofn, path);
        if (result && !names.isEmpty())
            ofn->nFilterIndex = static_cast<DWORD>(names.indexOf(dialog.selectedNameFilter()) + 1);
        break;
    }
    NoteShowing(Showing::OpenDialog, nullptr);
    return result;
}

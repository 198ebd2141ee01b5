// GetSaveFileName over a non-native QFileDialog, so it runs in-process on any
// display (Xvfb, offscreen) and can be driven like any of our windows.
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QStringList>

#include <cstring>
#include <string>

#include "commdlg/deliver.h"
#include "commdlg/filters.h"
#include "commdlg/folder.h"
#include "kernel/folders.h"
#include "user/loop.h"
#include "user/window.h"
#include "observer.h"
#include "win/commdlg.h"

namespace {

// The path with the default extension when its name has none, handed to
// the caller's record with the filter chosen; FALSE when it does not fit.
BOOL Deliver(OPENFILENAME* ofn, std::string path, DWORD filterIndex) {
    if (ofn->lpstrDefExt && *ofn->lpstrDefExt && !path.empty() && path.back() != '/' && !plat::HasExtension(path)) {
        path += ".";
        path += ofn->lpstrDefExt;
    }
    if (!plat::DeliverPath(ofn, path)) return FALSE;
    if (filterIndex > 0) ofn->nFilterIndex = filterIndex;
    return TRUE;
}

}  // namespace

extern "C" BOOL GetSaveFileName(OPENFILENAME* ofn) {
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;

    // Like any dialog of ours, it takes the keyboard from the focus window
    // for as long as it is open.
    plat::ForeignFocusScope focus;

    const std::string title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    int16_t answered = 0;
    std::string answer;
    if (plat::TakeScriptedAnswer("GetSaveFileName", &answered, &answer)) {
        BOOL ok = answered != 0 && Deliver(ofn, answer, 0);
        plat::Record("GetSaveFileName", ofn->hwndOwner, ok ? std::string(ofn->lpstrFile) : std::string(), title,
                     static_cast<UINT>(ofn->Flags & 0xFFFFu));
        return ok;
    }

    const QStringList names = plat::QtFilterNames(plat::ReadFileFilters(ofn->lpstrFilter));

    if (plat::NobodyCanAnswer()) return FALSE;
    // On the heap and watched: destroying the owner while the dialog is open
    // takes the dialog with it.
    QPointer<QFileDialog> dialog = new QFileDialog(plat::FrameWidgetOf(plat::TopLevelOf(ofn->hwndOwner)));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The caller replaces an existing file without asking, as it always did.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowTitle(title.empty() ? QStringLiteral("Save As") : QString::fromLocal8Bit(title.c_str()));
    plat::ShowFilters(*dialog, names, ofn->nFilterIndex);
    if (ofn->lpstrDefExt && *ofn->lpstrDefExt) dialog->setDefaultSuffix(QString::fromLocal8Bit(ofn->lpstrDefExt));
    dialog->setDirectory(plat::StartFolder(ofn->lpstrInitialDir));
    if (ofn->lpstrFile[0]) {
        const size_t len = strnlen(ofn->lpstrFile, ofn->nMaxFile);
        dialog->selectFile(QFile::decodeName(QByteArray(ofn->lpstrFile, static_cast<int>(len))));
    }

    plat::NoteShowing(plat::Showing::SaveDialog, dialog);
    BOOL ok = FALSE;
    while (dialog && dialog->exec() == QDialog::Accepted && dialog && !dialog->selectedFiles().isEmpty()) {
        const QByteArray chosen = QFile::encodeName(dialog->selectedFiles().first());
        std::string path(chosen.constData(), static_cast<size_t>(chosen.size()));
        // A folder that does not exist keeps the dialog open, as the flag asks.
        if ((ofn->Flags & OFN_PATHMUSTEXIST) && !plat::FolderOfExists(path)) continue;
        const DWORD index = static_cast<DWORD>(names.indexOf(dialog->selectedNameFilter()) + 1);
        ok = Deliver(ofn, path, index);
        break;
    }
    delete dialog.data();
    plat::NoteShowing(plat::Showing::SaveDialog, nullptr);
    plat::Record("GetSaveFileName", ofn->hwndOwner, ok ? std::string(ofn->lpstrFile) : std::string(), title,
                 static_cast<UINT>(ofn->Flags & 0xFFFFu));
    return ok;
}

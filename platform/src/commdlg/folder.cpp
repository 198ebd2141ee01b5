// The folder the file dialogs start in, shared by open and save.
#include "commdlg/folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace plat {
namespace {

QString g_lastFolder;  // of the file last chosen; empty before the first

}  // namespace

QString StartFolder(LPCSTR initialDir) {
    if (initialDir) return QFile::decodeName(initialDir);
    if (!g_lastFolder.isEmpty() && QFileInfo(g_lastFolder).isDir()) return g_lastFolder;
    return QDir::currentPath();
}

void NoteChosenFile(const std::string& path) {
    if (path.empty()) return;
    g_lastFolder =
        QFileInfo(QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())))).absolutePath();
}

}  // namespace plat

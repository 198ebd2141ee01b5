// The filter list shared by the open and save dialogs.
#include "commdlg/filters.h"

#include <QFileDialog>

#include <cstring>

namespace plat {

std::vector<FileFilter> ReadFileFilters(LPCSTR list) {
    std::vector<FileFilter> out;
    if (!list) return out;
    while (*list) {
        const char* description = list;
        list += std::strlen(list) + 1;
        const char* pattern = list;
        // The list's closing NUL stands here when a description has no pattern; stepping on would
        // read past the end.
        if (!*pattern) break;
        list += std::strlen(list) + 1;
        out.push_back({description, pattern});
    }
    return out;
}

QStringList QtFilterNames(const std::vector<FileFilter>& filters) {
    QStringList names;
    for (const FileFilter& f : filters) {
        QString description = QString::fromLocal8Bit(f.description.c_str());
        QString shown = QString::fromLocal8Bit(f.pattern.c_str()).replace(';', ' ');
        // The comparison uses the spaced form, so "Docs (*.a;*.b)" still gains "(*.a *.b)", which
        // Qt can split, while "Text (*.txt)" stays unchanged.
        names << (description.endsWith("(" + shown + ")") ? description : description + " (" + shown + ")");
    }
    return names;
}

void ShowFilters(QFileDialog& dialog, const QStringList& names, DWORD filterIndex) {
    if (names.isEmpty()) return;
    dialog.setNameFilters(names);
    // Testing for 1 first keeps an index of 0 from wrapping in the subtraction below; with two
    // names, 2 picks names[1] and 3 falls back to names[0].
    const bool inRange = filterIndex >= 1 && filterIndex <= static_cast<DWORD>(names.size());
    dialog.selectNameFilter(names[inRange ? static_cast<qsizetype>(filterIndex - 1) : 0]);
}

}  // namespace plat

// The filter list of the open and save dialogs: read from the caller's
// record and shown in the Qt dialog the same way by both.
#pragma once

#include <QStringList>

#include <string>
#include <vector>

#include "win/types.h"

class QFileDialog;

namespace plat {

struct FileFilter {
    std::string description;
    std::string pattern;  // one or more patterns, separated by ';'
};

// "description\0pattern\0...\0\0": pairs of NUL-ended strings, ended by an
// empty one; a description without its pattern ends the list. Null is none.
std::vector<FileFilter> ReadFileFilters(LPCSTR list);
// The names Qt shows, one a filter. Qt takes the patterns from the last
// parentheses of a name; a description that already shows them stays as the
// user knows it.
QStringList QtFilterNames(const std::vector<FileFilter>& filters);
// Gives the dialog the names, with the one of filterIndex (counted from 1;
// any other value means the first) chosen. Nothing for an empty list.
void ShowFilters(QFileDialog& dialog, const QStringList& names, DWORD filterIndex);

}  // namespace plat

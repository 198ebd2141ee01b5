// The one hand-over of a chosen path, for the open and the save dialog.
#include "commdlg/deliver.h"

#include <algorithm>
#include <cstring>

#include "commdlg/folder.h"

namespace plat {
namespace {

size_t NameStart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

bool HasExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && dot > NameStart(path);
}

BOOL DeliverPath(OPENFILENAME* ofn, const std::string& path) {
    if (path.empty() || path.size() + 1 > ofn->nMaxFile || path.size() > 0xFFFE) return FALSE;
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    const size_t name = NameStart(path);
    ofn->nFileOffset = static_cast<UINT>(name);
    // Without an extension the offset names the terminating NUL.
    ofn->nFileExtension = static_cast<UINT>(HasExtension(path) ? path.rfind('.') + 1 : path.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        const size_t n = std::min<size_t>(path.size() - name, ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, path.data() + name, n);
        ofn->lpstrFileTitle[n] = 0;
    }
    NoteChosenFile(path);
    return TRUE;
}

}  // namespace plat

// The clipboard: a bitmap given to it becomes its own and goes to the system
// clipboard as an image, which other programs read as PNG or BMP.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <cstring>

#include "gdi/objects.h"
#include "win/clipboard.h"

namespace {

struct ClipboardState {
    bool open = false;
    HWND opener = 0;
    HBITMAP owned = 0;  // the clipboard's bitmap, deleted when it is replaced
};

ClipboardState& state() {
    static auto* s = new ClipboardState;
    return *s;
}

QClipboard* SystemClipboard() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    return QGuiApplication::clipboard();
}

void DropOwned() {
    ClipboardState& s = state();
    if (s.owned) DeleteObject(s.owned);
    s.owned = 0;
}

}  // namespace

extern "C" {

BOOL OpenClipboard(HWND hwnd) {
    ClipboardState& s = state();
    if (s.open) return FALSE;
    s.open = true;
    s.opener = hwnd;
    return TRUE;
}

BOOL EmptyClipboard(void) {
    if (!state().open) return FALSE;
    DropOwned();
    if (QClipboard* cb = SystemClipboard()) cb->clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    ClipboardState& s = state();
    if (!s.open || format != CF_BITMAP) return 0;
    plat::gdi::BitmapObj* bmp = plat::gdi::LookupBitmap(data);
    if (!bmp || plat::HandleIsStock(data) || bmp->selectedIn != 0) return 0;
    if (s.owned != data) DropOwned();
    s.owned = data;

    const plat::Surface& px = bmp->surface;
    QImage img(px.width, px.height, QImage::Format_RGB32);
    for (int32_t y = 0; y < px.height; ++y)
        std::memcpy(img.scanLine(y), px.px.data() + static_cast<size_t>(y) * static_cast<size_t>(px.width),
                    static_cast<size_t>(px.width) * sizeof(uint32_t));
    if (QClipboard* cb = SystemClipboard()) cb->setImage(img);
    return data;
}

BOOL CloseClipboard(void) {
    ClipboardState& s = state();
    if (!s.open) return FALSE;
    s.open = false;
    s.opener = 0;
    return TRUE;
}

HANDLE GetClipboardData(UINT format) { return format == CF_BITMAP ? state().owned : 0; }

}  // extern "C"

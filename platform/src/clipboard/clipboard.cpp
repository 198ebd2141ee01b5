// The clipboard: a bitmap given to it becomes its own and goes to the system
// clipboard as an image, which other programs read as PNG or BMP; a block of
// UTF-8 text goes there beside it as text.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>

#include "gdi/objects.h"
#include "win/clipboard.h"
#include "win/kernel.h"

namespace {

struct ClipboardState {
    bool open = false;
    HWND opener = 0;
    HBITMAP owned = 0;  // the clipboard's bitmap, deleted when it is replaced
    HGLOBAL text = 0;   // the clipboard's block of text, freed likewise
    // What the system clipboard is offered: both kinds together, since each
    // offer replaces the one before.
    QImage image;
    QByteArray utf8;
    bool hasImage = false, hasText = false;
    // Changed while open: the system clipboard is given one offer, at the
    // close. A Wayland compositor keeps only the first offer made for one
    // key press (weston ignores a second with the same serial), and once Qt
    // drops that first offer weston is left holding its own copy of that
    // offer's first format alone; so an offer per call lost the text and
    // every picture format but Qt's own.
    bool changed = false;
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
    s.hasImage = false;
    s.image = QImage();
}

void DropText() {
    ClipboardState& s = state();
    if (s.text) GlobalFree(s.text);
    s.text = 0;
    s.hasText = false;
    s.utf8.clear();
}

void Publish() {
    ClipboardState& s = state();
    QClipboard* cb = SystemClipboard();
    if (!cb) return;
    if (!s.hasImage && !s.hasText) {
        cb->clear();
        return;
    }
    auto* data = new QMimeData;
    if (s.hasImage) data->setImageData(s.image);
    if (s.hasText) {
        data->setText(QString::fromUtf8(s.utf8));
        data->setData(QStringLiteral("text/plain;charset=utf-8"), s.utf8);
    }
    cb->setMimeData(data);
}

HANDLE TakeText(HGLOBAL block) {
    ClipboardState& s = state();
    const DWORD size = GlobalSize(block);
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    if (!bytes) return 0;
    const size_t length = strnlen(bytes, size);
    QByteArray utf8(bytes, static_cast<qsizetype>(length));
    GlobalUnlock(block);
    if (s.text != block) DropText();
    s.text = block;
    s.utf8 = utf8;
    s.hasText = true;
    s.changed = true;
    return block;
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
    DropText();
    state().changed = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    ClipboardState& s = state();
    if (!s.open) return 0;
    if (format == CF_UTF8TEXT) return data ? TakeText(data) : 0;
    if (format != CF_BITMAP) return 0;
    plat::gdi::BitmapObj* bmp = plat::gdi::LookupBitmap(data);
    if (!bmp || plat::HandleIsStock(data) || bmp->selectedIn != 0) return 0;
    if (s.owned != data) DropOwned();
    s.owned = data;

    const plat::Surface& px = bmp->surface;
    QImage img(px.width, px.height, QImage::Format_RGB32);
    for (int32_t y = 0; y < px.height; ++y)
        std::memcpy(img.scanLine(y), px.px.data() + static_cast<size_t>(y) * static_cast<size_t>(px.width),
                    static_cast<size_t>(px.width) * sizeof(uint32_t));
    s.image = img;
    s.hasImage = true;
    s.changed = true;
    return data;
}

BOOL CloseClipboard(void) {
    ClipboardState& s = state();
    if (!s.open) return FALSE;
    s.open = false;
    s.opener = 0;
    if (s.changed) Publish();
    s.changed = false;
    return TRUE;
}

HANDLE GetClipboardData(UINT format) {
    if (format == CF_BITMAP) return state().owned;
    if (format == CF_UTF8TEXT) return state().text;
    return 0;
}

}  // extern "C"

namespace plat {

QString SystemClipboardText(bool primary) {
    QClipboard* cb = SystemClipboard();
    if (!cb) return QString();
    if (primary && !cb->supportsSelection()) return QString();
    return cb->text(primary ? QClipboard::Selection : QClipboard::Clipboard);
}

}  // namespace plat

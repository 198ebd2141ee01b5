// X11's primary selection: what a program has selected, offered to every
// other program until it selects something else or lets it go. The text is
// made only when another program asks for it, so selecting costs nothing
// however much is selected.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>

#include "win/clipboard.h"
#include "win/kernel.h"

namespace {

constexpr const char* kUtf8Plain = "text/plain;charset=utf-8";

// The selection's data, asked of the program's source when it is read.
class PrimaryData : public QMimeData {
public:
    explicit PrimaryData(PRIMARYTEXTPROC source) : source_(source) {}

    QStringList formats() const override { return {QStringLiteral("text/plain"), QString::fromLatin1(kUtf8Plain)}; }
    bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

protected:
    QVariant retrieveData(const QString& mime, QMetaType type) const override {
        if (!hasFormat(mime)) return QVariant();
        const QByteArray utf8 = Text();
        if (type.id() == QMetaType::QString) return QString::fromUtf8(utf8);
        return utf8;
    }

private:
    QByteArray Text() const {
        HGLOBAL block = source_ ? source_() : 0;
        if (!block) return QByteArray();
        const auto* bytes = static_cast<const char*>(GlobalLock(block));
        QByteArray utf8 = bytes ? QByteArray(bytes, static_cast<qsizetype>(strnlen(bytes, GlobalSize(block))))
                                : QByteArray();
        GlobalUnlock(block);
        GlobalFree(block);
        return utf8;
    }

    PRIMARYTEXTPROC source_;
};

QClipboard* Clipboard() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    QClipboard* cb = QGuiApplication::clipboard();
    return cb && cb->supportsSelection() ? cb : nullptr;
}

}  // namespace

extern "C" BOOL PlatformSetPrimarySelection(PRIMARYTEXTPROC source) {
    QClipboard* cb = Clipboard();
    if (!cb) return FALSE;
    if (source) cb->setMimeData(new PrimaryData(source), QClipboard::Selection);
    else if (cb->ownsSelection()) cb->clear(QClipboard::Selection);
    return TRUE;
}

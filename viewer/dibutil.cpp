// Bitmap export: screen capture, the two copy commands, DIB files.
#include "dibutil.h"

#include <cstring>

#include "cliptext.h"
#include "document/globals.h"
#include "selection.h"
#include "win/win.h"

namespace {

// The module's name as its one assertion message shows it.
constexpr char kModuleName[] = "dibutil";
constexpr int16_t kAssertLine = 606;

constexpr WORD kBitmapFileType = 0x4D42;  // "BM"
constexpr DWORD kMaxPiece = 0x7FFF;       // one _lwrite never exceeds a signed 16-bit count

inline DWORD ReadDword(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}
inline WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

bool IsInfoHeader(const BYTE* header) { return ReadDword(header) == sizeof(BITMAPINFOHEADER); }

// No pixel value of any depth indexes more than 256 colours, and a larger
// count would overflow the 16-bit byte size of the table.
constexpr WORD kMostTableColors = 256;

// The platform may state any colour count when it completes a header, and
// writes as many entries as the header states on the way in. The block is
// sized by DibPaletteSize, so the header must state exactly that count.
void StateTableAsSized(BITMAPINFOHEADER* bi) {
    if (bi->biClrUsed != 0) bi->biClrUsed = DibNumColors(bi);
}

// Puts the palette that was selected before back into the screen DC and lets it go.
void RestorePaletteAndRelease(HDC dc, HPALETTE previous) {
    SelectPalette(dc, previous, TRUE);
    RealizePalette(dc);
    ReleaseDC(0, dc);
}

}  // namespace

LPCSTR DibErrorText(WORD error) {
    switch (error) {
    case DIBERR_LOCK: return "Error locking memory!";
    case DIBERR_OPEN: return "Error opening file!";
    case DIBERR_HANDLE: return "Invalid Handle";
    case DIBERR_WRITE: return "Error writing file!";
    default: return "";
    }
}

// ---------------------------------------------------------------- DIB headers

WORD DibNumColors(const void* header) {
    const BYTE* h = static_cast<const BYTE*>(header);
    WORD bits;
    if (IsInfoHeader(h)) {
        DWORD used = ReadDword(h + offsetof(BITMAPINFOHEADER, biClrUsed));
        if (used != 0) return LOWORD(used) < kMostTableColors ? LOWORD(used) : kMostTableColors;
        bits = ReadWord(h + offsetof(BITMAPINFOHEADER, biBitCount));
    } else {
        bits = ReadWord(h + offsetof(BITMAPCOREHEADER, bcBitCount));
    }
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

WORD DibPaletteSize(const void* header) {
    const WORD entry = IsInfoHeader(static_cast<const BYTE*>(header)) ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE);
    return static_cast<WORD>(DibNumColors(header) * entry);
}

// ---------------------------------------------------------------- capture

HBITMAP CaptureScreenBitmap(const RECT* rect) {
    if (IsRectEmpty(rect)) return 0;

    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    const int16_t screenW = GetDeviceCaps(screen, HORZRES);
    const int16_t screenH = GetDeviceCaps(screen, VERTRES);

    const int16_t x1 = rect->left > 0 ? rect->left : 0;
    const int16_t y1 = rect->top > 0 ? rect->top : 0;
    const int16_t x2 = rect->right < screenW ? rect->right : screenW;
    const int16_t y2 = rect->bottom < screenH ? rect->bottom : screenH;
    const int32_t w = int32_t{x2} - x1;
    const int32_t h = int32_t{y2} - y1;

    HBITMAP bitmap = 0;
    // A rectangle wholly off the screen leaves nothing to copy; it gives 0
    // like an empty one rather than a bitmap of no pixels.
    if (w > 0 && h > 0) {
        HBITMAP made = CreateCompatibleBitmap(screen, static_cast<int16_t>(w), static_cast<int16_t>(h));
        HGDIOBJ previous = made ? SelectObject(memory, made) : 0;
        if (previous) {
            BitBlt(memory, 0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h), screen, x1, y1, SRCCOPY);
            bitmap = SelectObject(memory, previous);
        } else if (made) {
            // Nothing was copied into it: a bitmap of nothing is not a capture.
            DeleteObject(made);
        }
    }
    DeleteDC(screen);
    DeleteDC(memory);
    return bitmap;
}

PackedDib CaptureScreenDib(const RECT* rect) {
    HBITMAP bitmap = CaptureScreenBitmap(rect);
    if (!bitmap) return 0;
    HPALETTE palette = CreateDevicePalette();
    PackedDib dib = BitmapToDib(bitmap, palette);
    DeleteObject(bitmap);
    if (palette) DeleteObject(palette);
    return dib;
}

PackedDib BitmapToDib(HBITMAP bitmap, HPALETTE palette) {
    if (!bitmap) return 0;
    if (!palette) palette = GetStockObject(DEFAULT_PALETTE);

    BITMAP bm{};
    GetObject(bitmap, sizeof bm, &bm);

    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof(BITMAPINFOHEADER);
    bi.biWidth = bm.bmWidth;
    bi.biHeight = bm.bmHeight;
    bi.biPlanes = 1;
    bi.biBitCount = static_cast<WORD>(bm.bmPlanes * bm.bmBitsPixel);
    bi.biCompression = BI_RGB;

    DWORD size = bi.biSize + DibPaletteSize(&bi);

    HDC dc = GetDC(0);
    HPALETTE previousPalette = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);

    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block) {
        RestorePaletteAndRelease(dc, previousPalette);
        return 0;
    }

    // The first pass only completes the header, so the block is sized once
    // for its pixels and the pixels are copied once, straight into it.
    auto* info = static_cast<BITMAPINFO*>(GlobalLock(block));
    if (!info) {
        GlobalFree(block);
        RestorePaletteAndRelease(dc, previousPalette);
        return 0;
    }
    std::memcpy(&info->bmiHeader, &bi, sizeof bi);
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(bi.biHeight), nullptr, info, DIB_RGB_COLORS);
    std::memcpy(&bi, &info->bmiHeader, sizeof bi);
    StateTableAsSized(&bi);
    std::memcpy(&info->bmiHeader, &bi, sizeof bi);
    GlobalUnlock(block);

    if (bi.biSizeImage == 0) {
        const DWORD rowBytes = ((static_cast<DWORD>(bm.bmWidth) * bi.biBitCount + 31) & ~DWORD{31}) / 8;
        bi.biSizeImage = rowBytes * static_cast<DWORD>(bm.bmHeight);
    }
    const DWORD total = bi.biSize + bi.biSizeImage + DibPaletteSize(&bi);

    HGLOBAL grown = GlobalReAlloc(block, total, 0);
    if (!grown) {
        GlobalFree(block);
        RestorePaletteAndRelease(dc, previousPalette);
        return 0;
    }
    block = grown;

    auto* base = static_cast<BYTE*>(GlobalLock(block));
    int16_t copied = 0;
    if (base) {
        BYTE* bits = base + reinterpret_cast<BITMAPINFOHEADER*>(base)->biSize + DibPaletteSize(base);
        copied = GetDIBits(dc, bitmap, 0, static_cast<UINT>(bi.biHeight), bits, reinterpret_cast<BITMAPINFO*>(base),
                           DIB_RGB_COLORS);
        StateTableAsSized(reinterpret_cast<BITMAPINFOHEADER*>(base));
        GlobalUnlock(block);
    }
    if (copied == 0) {
        GlobalFree(block);
        RestorePaletteAndRelease(dc, previousPalette);
        return 0;
    }
    RestorePaletteAndRelease(dc, previousPalette);
    return block;
}

int16_t DeviceColorCount(HDC hdc) {
    int16_t n = GetDeviceCaps(hdc, SIZEPALETTE);
    if (n == 0) n = GetDeviceCaps(hdc, NUMCOLORS);
    if (n == 0) {
        char text[128];
        wsprintf(text, sizeof text, "Expression %s, File %s, Line %d\n", "nColors", kModuleName, kAssertLine);
        MessageBox(0, text, "ASSERTION FAILED", MB_TASKMODAL | MB_ICONHAND);
        FatalAppExit(0, "ABNORMAL PROGRAM TERMINATION");
    }
    return n;
}

HPALETTE CreateDevicePalette() {
    HDC dc = GetDC(0);
    if (!dc) return 0;
    const int16_t n = DeviceColorCount(dc);
    ReleaseDC(0, dc);
    if (n <= 0) return 0;

    // Room for the head, n entries and one more, as the palette block always had.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (static_cast<DWORD>(n) + 2) * 4);
    if (!block) return 0;
    auto* pal = static_cast<LOGPALETTE*>(GlobalLock(block));
    HPALETTE palette = 0;
    if (pal) {
        pal->palVersion = 0x300;
        pal->palNumEntries = static_cast<WORD>(n);
        for (int16_t i = 0; i < n; ++i) {
            // An explicit entry names hardware palette slot i by its number.
            PALETTEENTRY& e = pal->palPalEntry[i];
            e.peRed = LOBYTE(static_cast<WORD>(i));
            e.peGreen = HIBYTE(static_cast<WORD>(i));
            e.peBlue = 0;
            e.peFlags = PC_EXPLICIT;
        }
        palette = CreatePalette(pal);
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return palette;
}

// ---------------------------------------------------------------- files

DWORD WriteHuge(HFILE file, const void* data, DWORD count) {
    const BYTE* p = static_cast<const BYTE*>(data);
    DWORD remaining = count;
    while (remaining > kMaxPiece) {
        if (_lwrite(file, p, static_cast<UINT>(kMaxPiece)) != kMaxPiece) return 0;
        p += kMaxPiece;
        remaining -= kMaxPiece;
    }
    if (_lwrite(file, p, static_cast<UINT>(remaining)) != remaining) return 0;
    return count;
}

WORD WriteDibFile(PackedDib dib, LPCSTR path) {
    if (!dib) return DIBERR_HANDLE;

    // The bytes go to a new file that takes the place of the old one only
    // once every byte is out, so a failed write never costs the user the old
    // file; closing it uncommitted drops it.
    HFILE file = OpenReplacementFile(path);
    if (file == HFILE_ERROR) return DIBERR_OPEN;

    auto* base = static_cast<const BYTE*>(GlobalLock(dib));
    if (!base) {
        _lclose(file);
        return DIBERR_LOCK;
    }

    const DWORD blockSize = GlobalSize(dib);
    BITMAPFILEHEADER fh{};
    fh.bfType = kBitmapFileType;
    fh.bfSize = blockSize + sizeof(BITMAPFILEHEADER);
    fh.bfOffBits = ReadDword(base) + DibPaletteSize(base) + sizeof(BITMAPFILEHEADER);

    bool written = _lwrite(file, &fh, sizeof fh) == sizeof fh;
    written = written && WriteHuge(file, base, blockSize) == blockSize;
    GlobalUnlock(dib);

    if (!written) {
        _lclose(file);
        return DIBERR_WRITE;
    }
    return CommitReplacementFile(file) == 0 ? DIBERR_NONE : DIBERR_WRITE;
}

WORD FreeDib(PackedDib dib) {
    GlobalFree(dib);
    return 0;
}

// ---------------------------------------------------------------- commands

void CopySelectionToClipboard(HWND hwnd) {
    if (Selection.WholeText && OpenClipboard(hwnd)) {
        // The whole text goes as text alone: its picture would be the size
        // of the text.
        HGLOBAL text = WholeTextBlock();
        EmptyClipboard();
        if (text && !SetClipboardData(CF_UTF8TEXT, text)) GlobalFree(text);
        CloseClipboard();
        ClearSelection(hwnd);
        return;
    }
    if (OpenClipboard(hwnd)) {
        DrawBand(hwnd, &Selection.Rect);
        // The characters are found in client coordinates, where the lines
        // are laid out, before the band moves to the screen's.
        HGLOBAL text = SelectionTextBlock(hwnd, Selection.Rect);
        BandToScreen(&Selection.Rect);
        HBITMAP bitmap = CaptureScreenBitmap(&Selection.Rect);
        EmptyClipboard();
        // From here on the bitmap is the clipboard's; nothing here frees it.
        SetClipboardData(CF_BITMAP, bitmap);
        // The text goes beside it, and is the clipboard's too once taken.
        if (text && !SetClipboardData(CF_UTF8TEXT, text)) GlobalFree(text);
        CloseClipboard();
    } else {
        DrawBand(hwnd, &Selection.Rect);
    }
    SetRectEmpty(&Selection.Rect);
    Selection.WholeText = 0;
    SetCopyCommands(MF_GRAYED);
    PlatformSetPrimarySelection(nullptr);
}

void SaveSelectionToFile(HWND hwnd) {
    char file[256] = "";
    // The dialog takes the focus, and losing it clears the selection: the
    // area is kept in a copy of the command's own.
    RECT area = Selection.Rect;

    static const char kFilter[] = "BITMAP (*.dib)\0*.dib\0BITMAP (*.bmp)\0*.bmp\0";
    OPENFILENAME ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_16;
    ofn.hwndOwner = MainWindow;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE;
    ofn.lpstrDefExt = "dib";

    if (GetSaveFileName(&ofn)) {
        BandToScreen(&area);
        PackedDib block = CaptureScreenDib(&area);
        const WORD error = WriteDibFile(block, file);
        FreeDib(block);
        // A file that could not be written is told like the program's other
        // errors. Nothing captured is not a write failure: there is no file
        // to speak of, and the area the user chose held nothing to save.
        if (error == DIBERR_OPEN || error == DIBERR_WRITE) {
            MessageBox(hwnd, DibErrorText(error), "== Error ==", MB_OK | MB_ICONHAND);
        }
    }
    SetRectEmpty(&Selection.Rect);
    SetCopyCommands(MF_GRAYED);
}

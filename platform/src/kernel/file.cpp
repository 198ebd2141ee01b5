// Files: 16-bit HFILE numbers over POSIX descriptors.
//
// HFILE values are small positive indexes into our own table (so they never
// collide with HFILE_ERROR); each open file also holds a handle of kind File
// so that tests can see what is still open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "kernel/handles.h"
#include "kernel/hooks.h"
#include "kernel/mapping.h"
#include "kernel/replace.h"
#include "win/kernel.h"

namespace {

struct OpenFileRecord {
    int fd = -1;
    uint16_t counted = 0;  // the handle-table entry that makes the file count as live
    // Set while the file is the temporary of a replacement: closing it
    // without committing removes it.
    std::unique_ptr<plat::Replacement> replacing;
};

std::vector<OpenFileRecord>& files() {
    static auto* v = new std::vector<OpenFileRecord>(1);  // slot 0 is never used
    return *v;
}

bool TakeReadFailure() { return plat::ShouldFail(plat::Fault::FileRead); }

int FdOf(HFILE f) {
    auto& v = files();
    if (f <= 0 || static_cast<size_t>(f) >= v.size()) return -1;
    return v[static_cast<size_t>(f)].fd;
}

// Lets go of a descriptor that never got a handle.
void Drop(int fd, std::unique_ptr<plat::Replacement>& replacing) {
    if (replacing) plat::AbandonReplacement(replacing.get());
    else ::close(fd);
}

HFILE Register(int fd, std::unique_ptr<plat::Replacement> replacing = nullptr) {
    auto& v = files();
    size_t slot = 1;
    while (slot < v.size() && v[slot].fd >= 0) ++slot;
    if (slot > static_cast<size_t>(SHRT_MAX)) {
        Drop(fd, replacing);
        return HFILE_ERROR;
    }
    uint16_t counted = plat::HandleAlloc(ObjectKind::File, nullptr);
    if (counted == 0) {
        Drop(fd, replacing);
        return HFILE_ERROR;
    }
    if (slot == v.size()) v.emplace_back();
    v[slot] = OpenFileRecord{fd, counted, std::move(replacing)};
    return static_cast<HFILE>(slot);
}

int OpenFlags(int16_t mode) {
    switch (mode & 3) {
    case OF_WRITE: return O_WRONLY;
    case OF_READWRITE: return O_RDWR;
    default: return O_RDONLY;
    }
}

// Opens path refusing directories, which are not files to a caller that
// expects to read bytes. Returns a descriptor or -1 with errno set.
int OpenPlain(LPCSTR path, int flags) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    // Opening a FIFO waits for its other end, which may never come: the open
    // itself must not block. Reads and writes block as usual afterwards.
    int fd;
    do fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

// Reads until count bytes or the end of the file; -1 on an error.
int64_t ReadSequentially(int fd, unsigned char* p, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, p + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

// A read this large from a plain file is shared among a few threads, each
// reading its own piece straight into the buffer: the copy from the page
// cache and the first touch of fresh pages then run on several cores. Into
// huge pages, one core copies 8 MiB as fast as several that must be started.
constexpr int64_t kParallelReadBytes = int64_t{16} << 20;
constexpr int64_t kReadPieceBytes = int64_t{4} << 20;  // at least, and a multiple of this
constexpr unsigned kMostReaders = 8;
// Blocks this large are mappings of their own, which a file can be mapped into.
constexpr int64_t kMappedReadBytes = int64_t{2} << 20;
// How many pieces a read was shared into, for an observer to see.
void NoteReadPieces(unsigned pieces) {
    if (plat::Observer* o = plat::TheObserver()) o->ReadPieces(static_cast<int16_t>(pieces));
}

struct ReadPiece {
    off_t offset = 0;
    unsigned char* into = nullptr;
    int64_t length = 0;
    int64_t done = 0;  // bytes read, -1 after an error
};

// Reads the piece until its length or the end of the file.
void ReadPieceFully(int fd, ReadPiece& piece) {
    while (piece.done < piece.length) {
        ssize_t n = ::pread(fd, piece.into + piece.done, static_cast<size_t>(piece.length - piece.done),
                            piece.offset + static_cast<off_t>(piece.done));
        if (n < 0) {
            if (errno == EINTR) continue;
            piece.done = -1;
            return;
        }
        if (n == 0) return;
        piece.done += n;
    }
}

unsigned ReadersFor(int64_t count) {
    int64_t most = std::min<int64_t>(GetUsableProcessorCount(), kMostReaders);
    return static_cast<unsigned>(std::clamp<int64_t>(count / kReadPieceBytes, 1, most));
}

// Reads count bytes at the file position in pieces, one per thread, as a
// sequential read would: the bytes up to the end of the file, -1 when a
// piece before it fails, and the position after the bytes read. No thread
// outlives the call; when one cannot be started, its piece is read here.
int64_t ReadInPieces(int fd, unsigned char* buffer, off_t from, int64_t count) {
    unsigned readers = ReadersFor(count);
    int64_t each = (count / readers + kReadPieceBytes - 1) / kReadPieceBytes * kReadPieceBytes;
    readers = static_cast<unsigned>((count + each - 1) / each);
    std::vector<ReadPiece> pieces(readers);
    int64_t at = 0;
    for (ReadPiece& piece : pieces) {
        piece.offset = from + static_cast<off_t>(at);
        piece.into = buffer + at;
        piece.length = std::min(each, count - at);
        at += piece.length;
    }
    std::vector<std::thread> threads;
    threads.reserve(readers);
    for (unsigned i = 1; i < readers; ++i) {
        try {
            threads.emplace_back(ReadPieceFully, fd, std::ref(pieces[i]));
        } catch (const std::system_error&) {
            ReadPieceFully(fd, pieces[i]);
        }
    }
    ReadPieceFully(fd, pieces[0]);
    for (std::thread& t : threads) t.join();
    NoteReadPieces(readers);

    int64_t done = 0;
    bool failed = false;
    for (const ReadPiece& piece : pieces) {
        if (piece.done < 0) {
            failed = true;
            break;
        }
        done += piece.done;
        if (piece.done < piece.length) break;
    }
    ::lseek(fd, from + static_cast<off_t>(done), SEEK_SET);
    return failed ? -1 : done;
}

// A read of a whole regular file into a mapped memory block takes the
// file's pages themselves, privately: no copy, no fresh pages to zero, and
// no second copy of the page cache. Only whole pages are mapped; the last
// part of a page, and whatever the file holds beyond what was measured,
// is read as usual. False when nothing was mapped; else *result is what
// the read gives.
bool ReadByMapping(int fd, unsigned char* p, int64_t count, int64_t* result) {
    struct stat st;
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= here) return false;
    const auto page = static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
    const int64_t whole = std::min<int64_t>(count, st.st_size - here) / page * page;
    if (whole <= 0 || !plat::MapFileIntoBlock(p, fd, here, static_cast<size_t>(whole))) return false;
    ::lseek(fd, here + static_cast<off_t>(whole), SEEK_SET);
    const int64_t rest = ReadSequentially(fd, p + whole, count - whole);
    *result = rest < 0 ? -1 : whole + rest;
    return true;
}

// Reads until count bytes or the end of the file; -1 on an error. With
// mayMap, a whole file read into a big block is mapped there.
int64_t ReadFully(int fd, void* buffer, int64_t count, bool mayMap) {
    auto* p = static_cast<unsigned char*>(buffer);
    NoteReadPieces(1);
    int64_t mapped = 0;
    if (mayMap && count >= kMappedReadBytes && ReadByMapping(fd, p, count, &mapped)) return mapped;
    if (count >= kParallelReadBytes) {
        struct stat st;
        off_t here = ::lseek(fd, 0, SEEK_CUR);
        if (here >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size - here >= kParallelReadBytes) {
            // The pieces cover what the file holds now; a file that grew
            // meanwhile is read on to the count as a sequential read would.
            int64_t part = std::min<int64_t>(count, st.st_size - here);
            int64_t done = ReadInPieces(fd, p, here, part);
            if (done < part || part == count) return done;
            int64_t rest = ReadSequentially(fd, p + done, count - done);
            return rest < 0 ? -1 : done + rest;
        }
    }
    return ReadSequentially(fd, p, count);
}

int64_t WriteFully(int fd, const void* buffer, int64_t count) {
    auto* p = static_cast<const unsigned char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::write(fd, p + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += n;
    }
    return done;
}

int64_t ReadChecked(HFILE file, LPVOID buffer, int64_t bytes, bool mayMap = true) {
    int fd = FdOf(file);
    if (fd < 0 || bytes < 0 || (bytes > 0 && !buffer)) return -1;
    if (TakeReadFailure()) return -1;
    return ReadFully(fd, buffer, bytes, mayMap);
}

int64_t WriteChecked(HFILE file, const void* buffer, int64_t bytes) {
    int fd = FdOf(file);
    if (fd < 0 || bytes < 0 || (bytes > 0 && !buffer)) return -1;
    if (plat::TakeWriteFailure()) return -1;
    return WriteFully(fd, buffer, bytes);
}

void FillOfStruct(LPOFSTRUCT info, LPCSTR path, int err) {
    if (!info) return;
    std::memset(info, 0, sizeof(*info));
    info->cBytes = static_cast<BYTE>(sizeof(*info));
    info->fFixedDisk = 1;
    info->nErrCode = static_cast<UINT>(err);
    if (path) {
        size_t n = std::strlen(path);
        if (n >= sizeof(info->szPathName)) n = sizeof(info->szPathName) - 1;
        std::memcpy(info->szPathName, path, n);
    }
}

}  // namespace

HFILE _lopen(LPCSTR path, int16_t mode) {
    int fd = OpenPlain(path, OpenFlags(mode));
    return fd < 0 ? HFILE_ERROR : Register(fd);
}

HFILE _lcreat(LPCSTR path, int16_t) {
    int fd = OpenPlain(path, O_RDWR | O_CREAT | O_TRUNC);
    return fd < 0 ? HFILE_ERROR : Register(fd);
}

UINT _lread(HFILE file, LPVOID buffer, UINT bytes) {
    int64_t n = ReadChecked(file, buffer, bytes);
    return n < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(n);
}

LONG _hread(HFILE file, LPVOID buffer, LONG bytes) { return static_cast<LONG>(ReadChecked(file, buffer, bytes)); }

LONG _hreadcopy(HFILE file, LPVOID buffer, LONG bytes) {
    return static_cast<LONG>(ReadChecked(file, buffer, bytes, false));
}

UINT _lwrite(HFILE file, const void* buffer, UINT bytes) {
    int64_t n = WriteChecked(file, buffer, bytes);
    return n < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(n);
}

LONG _hwrite(HFILE file, const void* buffer, LONG bytes) {
    return static_cast<LONG>(WriteChecked(file, buffer, bytes));
}

LONG _llseek(HFILE file, LONG offset, int16_t origin) {
    int fd = FdOf(file);
    if (fd < 0 || origin < 0 || origin > 2) return HFILE_ERROR;
    off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0) return HFILE_ERROR;
    static constexpr int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t to = ::lseek(fd, offset, kWhence[origin]);
    if (to < 0) return HFILE_ERROR;
    if (to > static_cast<off_t>(INT32_MAX)) {
        ::lseek(fd, here, SEEK_SET);
        return HFILE_ERROR;
    }
    return static_cast<LONG>(to);
}

int64_t GetFileLength64(HFILE file) {
    int fd = FdOf(file);
    if (fd < 0) return -1;
    off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0) return -1;
    off_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, here, SEEK_SET);
    return end < 0 ? -1 : static_cast<int64_t>(end);
}

HFILE _lclose(HFILE file) {
    int fd = FdOf(file);
    if (fd < 0) return HFILE_ERROR;
    OpenFileRecord& r = files()[static_cast<size_t>(file)];
    plat::HandleFree(r.counted);
    std::unique_ptr<plat::Replacement> replacing = std::move(r.replacing);
    r = OpenFileRecord{};
    if (replacing) {
        plat::AbandonReplacement(replacing.get());
        return 0;
    }
    return ::close(fd) == 0 ? 0 : HFILE_ERROR;
}

HFILE OpenReplacementFile(LPCSTR path) {
    if (!path) return HFILE_ERROR;
    auto replacing = std::make_unique<plat::Replacement>();
    if (!plat::BeginReplacement(path, replacing.get())) return HFILE_ERROR;
    int fd = replacing->fd;
    return Register(fd, std::move(replacing));
}

HFILE CommitReplacementFile(HFILE file) {
    int fd = FdOf(file);
    if (fd < 0) return HFILE_ERROR;
    OpenFileRecord& r = files()[static_cast<size_t>(file)];
    if (!r.replacing) return HFILE_ERROR;
    plat::HandleFree(r.counted);
    std::unique_ptr<plat::Replacement> replacing = std::move(r.replacing);
    r = OpenFileRecord{};
    return plat::FinishReplacement(replacing.get()) ? 0 : HFILE_ERROR;
}

HFILE OpenFile(LPCSTR path, LPOFSTRUCT info, UINT style) {
    FillOfStruct(info, path, 0);
    if (!path) {
        FillOfStruct(info, path, EINVAL);
        return HFILE_ERROR;
    }
    if (style & OF_PARSE) return 0;
    if (style & OF_DELETE) {
        if (::unlink(path) != 0) {
            FillOfStruct(info, path, errno);
            return HFILE_ERROR;
        }
        return 1;
    }
    int flags = OpenFlags(static_cast<int16_t>(style));
    if (style & OF_CREATE) flags = O_RDWR | O_CREAT | O_TRUNC;
    int fd = OpenPlain(path, flags);
    if (fd < 0) {
        FillOfStruct(info, path, errno);
        return HFILE_ERROR;
    }
    if (style & OF_EXIST) {
        ::close(fd);
        return 1;
    }
    return Register(fd);
}

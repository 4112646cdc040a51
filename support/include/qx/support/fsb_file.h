// Frame-store files: a main header of fixed size followed by frames of one fixed size. Read opens
// copy the header and each frame into buffers of the handle, so that a file another program
// shrinks while it is open costs a refused frame, never a fault; read-write opens map a bounded
// window of the file at a time and hand out the mapped bytes. Either way files far larger than
// the address space are read frame by frame.
#pragma once

#include <qx/export.h>

#include <cstdint>

class mm_file_ct;

// Results of OpenRead and OpenReadWrite other than a frame count.
enum fsb_open_result_et : int {
    FSB_OPEN_EMPTY = 0,             // the file is empty; it has been closed again
    FSB_OPEN_CANNOT_OPEN = -192,    // the file does not exist, cannot be opened or is locked
    FSB_OPEN_NO_SIZE = -199,        // the file size cannot be read
    FSB_OPEN_BAD_LAYOUT = -160,     // frame size 0, file shorter than its header, or more than
                                    // INT_MAX frames
    FSB_OPEN_CANNOT_MAP = -221,     // the file cannot be mapped (not a regular file)
};

// Moves a finished frame-store file to a new name without replacing a file of that name (wide
// paths). 0, or the errno of the failure: EEXIST when `to` exists, ENAMETOOLONG, EXDEV across file
// systems. Any thread.
QX_VARNEL_API int fsb_renameNoReplace(const wchar_t* from, const wchar_t* to) noexcept;

// Handle of one frame-store file. Used by one thread at a time; it takes no locks. Two handles may
// read one file at once; a read-write open excludes every other open of the file.
class QX_VARNEL_API fsb_file_ct {
public:
    fsb_file_ct() noexcept;
    virtual ~fsb_file_ct();
    fsb_file_ct(const fsb_file_ct&) = delete;
    fsb_file_ct& operator=(const fsb_file_ct&) = delete;

    // Opens an existing file (never creates it) whose frames start behind `headerSize` bytes and
    // are `frameSize` bytes each. Returns the number of whole frames (a trailing partial frame is
    // not counted; 0 when the file holds the header alone) or a fsb_open_result_et failure, after
    // which IsOpened() is 0. A file already open on this handle is closed first. `path` is wide
    // text; failures are logged at QX_LOG_ERROR with the path and the reason.
    int OpenRead(const wchar_t* path, uint32_t headerSize, uint32_t frameSize) noexcept;
    // As OpenRead, with the file mapped for writing: stores through the returned pointers change
    // the file in place (its size never changes) and reach it at the latest when the window moves.
    // A foreign program that shrinks the file while a pointer is in use can still fault there.
    int OpenReadWrite(const wchar_t* path, uint32_t headerSize, uint32_t frameSize) noexcept;
    // Unmaps and closes the file (pointers handed out become invalid); nothing when none is open.
    void Close() noexcept;

    // 1 while a file is open, else 0.
    int IsOpened() const noexcept;
    // 1 when the open file was opened by OpenReadWrite, else 0.
    int IsWritable() const noexcept;

    // First byte of the file with the whole header behind it; null when nothing is open, the
    // header size is 0, the file no longer holds it, or the read or mapping fails.
    void* GetHeaderBuffer() noexcept;
    // First byte of frame `index` with the whole frame behind it; null when nothing is open,
    // `index` lies outside 0 .. frame count - 1 (a file that shrank since the open counts only the
    // whole frames it still holds) or the read or mapping fails. `keepNeighbour` keeps the
    // current window while the frame lies wholly inside it (for reading back and forth across a
    // window border). Pointers of both accessors stay valid until the next accessor call, Close,
    // another open or the destructor.
    void* GetFrameBuffer(int index, bool keepNeighbour) noexcept;

private:
    int open(const wchar_t* path, uint32_t headerSize, uint32_t frameSize, bool writable) noexcept;

    mm_file_ct* m_file;  // owned; created on each open
};

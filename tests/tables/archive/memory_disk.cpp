/*
 * Stands in for a real disk under the archive's file calls, for the tests, keeping all state in
 * the single `gDisk`. Handles are 1-based numbers into a vector of handle records, and each record
 * names a file by its index in `files`. Each file keeps its written bytes apart from the bytes of
 * its last flush. Tests call ResetMemoryDisk first, then set faults, outages, room and files
 * before driving the code under test. The log of calls is read back with TakeCalls. Without the
 * reset, `room` stays zero and any non-empty write reports a full disk.
 */
#include "memory_disk.h"

#include "archive/outage.h"
#include "archive/spill.h"
#include "archive/timeline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t NOT_READY = 21;
constexpr uint32_t PATH_NOT_FOUND = 3;

// Records are never removed, so the handle number h always names `handles[h-1]`. A closed or lost
// handle only has `alive` cleared.
struct OpenHandle {
    size_t file; // index into the disk's files
    bool alive;
};

// One pending fault for each kind of call. `after` counts the calls of that kind let through
// before it. `lands` makes a failed write store its bytes anyway.
struct Fault {
    bool set;
    FileOutcome outcome;
    uint32_t error;
    bool lands;
    uint32_t after;
};

struct MemoryDisk {
    std::vector<MemoryFile> files;
    std::vector<OpenHandle> handles;
    std::vector<std::string> held;
    // Indexed by DiskCall, whose last enumerator is CALL_CUT.
    Fault faults[CALL_CUT + 1];
    bool lost;
    // Total bytes that files outside LOCAL_FOLDER may hold, with UINT64_MAX meaning no limit.
    // `localRoom` is the same limit for the local folder.
    uint64_t room;
    uint64_t localRoom;
    // The identity given to the next file made or replaced, counting from 1 after a reset.
    uint64_t nextIndex;
    std::string calls;
};

// The one disk every file call of the test program reaches.
MemoryDisk gDisk;

void Note(const std::string& call) {
    gDisk.calls += (gDisk.calls.empty() ? "" : ", ") + call;
}

// The file's own name, as the calls are noted.
std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns a pointer into `files`. It stays valid only until the next file is pushed.
MemoryFile* Find(const std::string& path) {
    for (MemoryFile& file : gDisk.files) {
        if (file.path == path) {
            return &file;
        }
    }
    return nullptr;
}

// Handle numbers start at 1, so a number past the count of records gives null, as does NO_FILE.
OpenHandle* HandleOf(FileHandle file) {
    return file == NO_FILE || file > gDisk.handles.size() ? nullptr : &gDisk.handles[file - 1];
}

// A fault set for this kind of call, taken; or the disk's own state.
bool Faulted(DiskCall call, FileResult& result, bool& lands) {
    // With `after` = 2, the first two calls of this kind pass and count it down, and the third
    // takes the fault and clears it. Only then is true returned and `result` overwritten.
    Fault& fault = gDisk.faults[call];
    lands = false;
    if (fault.set && fault.after > 0) {
        fault.after--;
    } else if (fault.set) {
        fault.set = false;
        result = {fault.outcome, fault.error};
        lands = fault.lands;
        return true;
    }
    return false;
}

// Files in the folder "local" are on this PC's own disk, which neither
// goes away nor fills up with the archive's.
bool OnLocalDisk(const std::string& path) {
    // A prefix test: `rfind` anchored at position 0.
    return path.rfind(LOCAL_FOLDER, 0) == 0;
}

// Sums only the kept bytes, so a file's hole costs no room. Files emptied of their name by a
// delete still count on the archive's side.
uint64_t Used(bool local = false) {
    uint64_t used = 0;
    for (const MemoryFile& file : gDisk.files) {
        used += OnLocalDisk(file.path) == local ? file.written.size() : 0;
    }
    return used;
}

// Whether the disk of `path` is away.
bool LostFor(const std::string& path) {
    return gDisk.lost && !OnLocalDisk(path);
}

constexpr uint64_t HEADER = 44;

// Where a byte of the file is kept, past its hole; the hole itself is never
// written here.
uint64_t Kept(const MemoryFile& file, uint64_t offset) {
    // With hole 1000, offset 1100 is kept at 100, while header offsets below 44 are kept where
    // they are.
    return offset < HEADER ? offset : offset - file.hole;
}

uint64_t SizeOf(const MemoryFile& file, const std::vector<unsigned char>& bytes) {
    // The size callers see: 44 kept bytes with hole 1000 report 1044.
    return bytes.size() + file.hole;
}

} // namespace

void ResetMemoryDisk() {
    gDisk = {};
    gDisk.room = UINT64_MAX;
    gDisk.localRoom = UINT64_MAX;
    gDisk.nextIndex = 1;
}

void FailNextCall(DiskCall call, FileOutcome outcome, uint32_t error, bool lands, uint32_t after) {
    gDisk.faults[call] = {true, outcome, error, lands, after};
}

// Only handles to files outside the local folder die. Later opens of such paths fail through
// LostFor until ReturnDisk.
void LoseDisk() {
    gDisk.lost = true;
    for (OpenHandle& handle : gDisk.handles) {
        handle.alive = handle.alive && OnLocalDisk(gDisk.files[handle.file].path);
    }
}

void ReturnDisk() {
    gDisk.lost = false;
}

void LimitRoom(uint64_t bytes) {
    // The limit is relative to what is held now: with 500 bytes used and `bytes` 100, room becomes
    // 600.
    gDisk.room = Used() + bytes;
}

void LimitLocalRoom(uint64_t bytes) {
    gDisk.localRoom = Used(true) + bytes;
}

void PutOtherFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    MemoryFile* file = Find(path);
    if (file == nullptr) {
        gDisk.files.push_back({path, false, {}, {}, 0, 0});
        file = &gDisk.files.back();
    }
    *file = {path, false, bytes, bytes, gDisk.nextIndex++, 0};
}

void PutLongArchive(const std::string& path, const void* header, uint64_t length) {
    const unsigned char* bytes = static_cast<const unsigned char*>(header);
    // Only the first HEADER bytes of `header` are kept. `length` must be at least HEADER, so the
    // file reports exactly `length` bytes.
    PutOtherFile(path, std::vector<unsigned char>(bytes, bytes + HEADER));
    Find(path)->hole = length - HEADER;
}

void PutFolder(const std::string& path) {
    PutOtherFile(path, {});
    Find(path)->folder = true;
}

void HoldFile(const std::string& path, bool held) {
    // Erasing first keeps at most one entry for each path.
    std::erase(gDisk.held, path);
    if (held) {
        gDisk.held.push_back(path);
    }
}

std::string TakeCalls() {
    std::string calls;
    calls.swap(gDisk.calls);
    return calls;
}

const MemoryFile* FileAt(const std::string& path) {
    return Find(path);
}

std::string ClaimsBeyondConfirmed() {
    std::string broken;
    for (const MemoryFile& file : gDisk.files) {
        WavHeader header;
        // A file with fewer confirmed bytes than a header cannot claim anything, so it is skipped.
        if (file.folder || file.confirmed.size() < sizeof header) {
            continue;
        }
        memcpy(&header, file.confirmed.data(), sizeof header);
        // The widening keeps the sum from wrapping. With dataSize 1000 and 544 bytes confirmed,
        // the line reads "claims 1044 of 544".
        if (memcmp(header.riffTag, "RIFF", 4) == 0 &&
            uint64_t{header.dataSize} + WAV_HEADER_SIZE > SizeOf(file, file.confirmed)) {
            broken += NameOf(file.path) + " claims " + std::to_string(header.dataSize + 44) +
                      " of " + std::to_string(SizeOf(file, file.confirmed)) + "; ";
        }
    }
    return broken;
}

FileResult OpenFileAt(const char* path, FileUse, FileOpening opening, FileHandle& handle,
                      bool& made) {
    handle = NO_FILE;
    made = false;
    FileResult result = {FILE_DONE, 0};
    bool lands = false;
    MemoryFile* file = Find(path);
    // Checks run in this order: a set fault, the disk lost, the file held, a folder, a missing
    // file opened as existing. Any other missing path is created below.
    if (Faulted(CALL_OPEN, result, lands)) {
    } else if (LostFor(path)) {
        result = {FILE_FAILED, PATH_NOT_FOUND};
    } else if (std::find(gDisk.held.begin(), gDisk.held.end(), path) != gDisk.held.end()) {
        result = {FILE_FAILED, SYSTEM_SHARING_VIOLATION};
    } else if (file != nullptr && file->folder) {
        result = {FILE_FAILED, SYSTEM_ACCESS_DENIED};
    } else if (file == nullptr && opening == OPENING_EXISTING) {
        result = {FILE_FAILED, SYSTEM_FILE_NOT_FOUND};
    }
    Note("open " + NameOf(path) + (result.outcome == FILE_DONE ? "" : " fails"));
    if (result.outcome != FILE_DONE) {
        return result;
    }
    if (file == nullptr) {
        gDisk.files.push_back({path, false, {}, {}, gDisk.nextIndex++, 0});
        file = &gDisk.files.back();
        made = true;
    }
    // The record stores the file's index, not a pointer, because later pushes move the files.
    gDisk.handles.push_back({static_cast<size_t>(file - gDisk.files.data()), true});
    handle = gDisk.handles.size();
    return result;
}

FileResult ReadFileAt(FileHandle handle, uint64_t offset, void* data, uint32_t size) {
    OpenHandle* open = HandleOf(handle);
    FileResult result = {FILE_DONE, 0};
    bool lands = false;
    // Reads are not noted in the call log.
    if (!Faulted(CALL_READ, result, lands) && (open == nullptr || !open->alive)) {
        result = {FILE_FAILED, NOT_READY};
    }
    const MemoryFile* file = result.outcome == FILE_DONE ? &gDisk.files[open->file] : nullptr;
    // A read past the reported size fails with error 38.
    if (file != nullptr && offset + size > SizeOf(*file, file->written)) {
        result = {FILE_FAILED, 38};
    }
    if (result.outcome == FILE_DONE && size > 0) {
        memcpy(data, file->written.data() + Kept(*file, offset), size);
    }
    return result;
}

FileResult WriteFileAt(FileHandle handle, uint64_t offset, const void* data, uint32_t size) {
    OpenHandle* open = HandleOf(handle);
    FileResult result = {FILE_DONE, 0};
    bool lands = false;
    // The room check uses the write's full size, even when it overwrites bytes already kept.
    if (!Faulted(CALL_WRITE, result, lands)) {
        if (open == nullptr || !open->alive) {
            result = {FILE_FAILED, NOT_READY};
        } else if (OnLocalDisk(gDisk.files[open->file].path) ? Used(true) + size > gDisk.localRoom
                                                             : Used() + size > gDisk.room) {
            result = {FILE_FULL, SYSTEM_DISK_FULL};
        }
    }
    Note("write " + std::to_string(offset) + "+" + std::to_string(size) +
         (result.outcome == FILE_DONE ? "" : " fails"));
    // A fault with `lands` stores the bytes even though the call reports failure, as a disk that
    // wrote but answered badly.
    if ((result.outcome == FILE_DONE || lands) && open != nullptr) {
        MemoryFile& file = gDisk.files[open->file];
        const uint64_t kept = Kept(file, offset);
        // Writing past the end first fills the gap with zeros.
        file.written.resize(std::max<uint64_t>(file.written.size(), kept + size));
        memcpy(file.written.data() + kept, data, size);
    }
    return result;
}

FileResult FlushFileAt(FileHandle handle) {
    OpenHandle* open = HandleOf(handle);
    FileResult result = {FILE_DONE, 0};
    bool lands = false;
    if (!Faulted(CALL_FLUSH, result, lands) && (open == nullptr || !open->alive)) {
        result = {FILE_FAILED, NOT_READY};
    }
    Note(result.outcome == FILE_DONE ? "flush" : "flush fails");
    if (result.outcome == FILE_DONE) {
        MemoryFile& file = gDisk.files[open->file];
        // From now on, a crash would leave what has been written so far.
        file.confirmed = file.written;
    }
    return result;
}

FileResult CutFileAt(FileHandle handle, uint64_t length) {
    OpenHandle* open = HandleOf(handle);
    FileResult result = {FILE_DONE, 0};
    bool lands = false;
    if (!Faulted(CALL_CUT, result, lands) && (open == nullptr || !open->alive)) {
        result = {FILE_FAILED, NOT_READY};
    }
    Note("cut " + std::to_string(length) + (result.outcome == FILE_DONE ? "" : " fails"));
    if (result.outcome == FILE_DONE) {
        MemoryFile& file = gDisk.files[open->file];
        // A cut inside the header or hole drops the hole. With hole 1000, cutting to 500 keeps 500
        // bytes, zero-filled past what was kept, while cutting to 1100 keeps 100 bytes after the
        // hole.
        if (length < HEADER + file.hole) {
            file.hole = 0;
        }
        file.written.resize(Kept(file, length));
    }
    return result;
}

void CloseFileAt(FileHandle handle) {
    OpenHandle* open = HandleOf(handle);
    if (open != nullptr) {
        // The record stays, so other handle numbers keep their meaning.
        open->alive = false;
    }
}

bool ReadFileSize(FileHandle handle, uint64_t& size) {
    const OpenHandle* open = HandleOf(handle);
    if (open == nullptr || !open->alive) {
        return false;
    }
    size = SizeOf(gDisk.files[open->file], gDisk.files[open->file].written);
    return true;
}

bool ReadFileIdentity(FileHandle handle, FileIdentity& identity) {
    const OpenHandle* open = HandleOf(handle);
    if (open == nullptr || !open->alive) {
        return false;
    }
    // Every file shares the constant 7 beside its index, so a replaced file reads as another file.
    identity = {7, gDisk.files[open->file].index};
    return true;
}

bool ReadLastWritten(FileHandle handle, uint64_t& fileTime) {
    fileTime = 133000000000000000;
    // Answers for any known handle, alive or not, with one fixed time.
    return HandleOf(handle) != nullptr;
}

void DeleteFileAtPath(const char* path) {
    Note("delete " + NameOf(path));
    // Kept in its place, nameless, so that the handles' indexes stay.
    if (MemoryFile* file = Find(path)) {
        // A deleted file keeps its bytes, so it still counts in Used.
        file->path.clear();
    }
}

PathKind LookAtPath(const char* path) {
    const MemoryFile* file = Find(path);
    if (LostFor(path)) {
        return PATH_NOTHING;
    }
    // The disk's one folder, the current one, holds every file.
    if (strcmp(path, ".") == 0) {
        return PATH_FOLDER;
    }
    return file == nullptr ? PATH_NOTHING : file->folder ? PATH_FOLDER : PATH_FILE;
}

bool ArchiveFreeSpace(const char* path, uint64_t& bytes) {
    const bool local = OnLocalDisk(path);
    const uint64_t room = local ? gDisk.localRoom : gDisk.room;
    // An unlimited disk reports 2^40 bytes free. The call fails while the path's disk is lost.
    bytes = room == UINT64_MAX ? uint64_t{1} << 40 : room - Used(local);
    return !LostFor(path);
}

bool SpillFolder(char* folder, uint32_t size) {
    snprintf(folder, size, "%s", LOCAL_FOLDER);
    return true;
}

// Gives the smallest `.wav` name under the local folder that sorts after `after`, so passing back
// each result walks the spills in order. It fails when no name is left or the name does not fit in
// `size`.
bool NextWaitingSpill(const char* after, char* path, uint32_t size) {
    const std::string folder = std::string(LOCAL_FOLDER) + "\\";
    const std::string* next = nullptr;
    for (const MemoryFile& file : gDisk.files) {
        const std::string& name = file.path;
        if (name.rfind(folder, 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".wav") == 0 && name > after &&
            (next == nullptr || name < *next)) {
            next = &name;
        }
    }
    return next != nullptr && snprintf(path, size, "%s", next->c_str()) < static_cast<int>(size);
}

ReasonText SystemReason(uint32_t error) {
    ReasonText reason = {};
    // Error 0 gives empty text, and any other error gives "error N".
    if (error != 0) {
        snprintf(reason.text, sizeof reason.text, "error %u", static_cast<unsigned>(error));
    }
    return reason;
}

// The argument is ignored, and a fixed time is returned. LocalTimeAt does the same with its own
// fixed time.
LocalTime LocalTimeAgo(uint32_t) {
    return {2026, 12, 14, 1, 0, 0, 60};
}

LocalTime LocalTimeAt(uint64_t) {
    return {2026, 12, 13, 23, 0, 0, 60};
}

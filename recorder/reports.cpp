/*
 * Turns an ArchiveReport into the message the window shows, choosing the wording by its result and
 * filling in the path, rates, the system's reason or the audio lost. Every message is written into
 * the one buffer gReport, so each call overwrites the text the last call returned. snprintf cuts a
 * message that does not fit rather than write past the buffer.
 */
#include "reports.h"

#include <cstdio>

namespace {

// Room for a whole typed name and the words around it.
char gReport[3 * 32767 + 1024];

} // namespace

const char* FormatArchiveReport(const ArchiveReport& report) {
    char* const text = gReport;
    const size_t size = sizeof gReport;
    switch (report.result) {
    case ARCHIVE_PATH_TOO_LONG:
        // The whole name, so that it can be found where it went wrong.
        snprintf(text, size,
                 "This file name is longer than Windows allows: it has %u characters, and a "
                 "path may have at most %u. Nothing has been recorded.\n%s",
                 Utf16Length(report.path), PATH_UNITS - 1, report.path);
        break;
    case ARCHIVE_CANNOT_OPEN:
        snprintf(text, size, "The archive file cannot be opened:\n%s\n%s", report.path,
                 report.reason);
        break;
    case ARCHIVE_NOT_WAV:
        snprintf(text, size,
                 "This file is not an archive of 16-bit stereo WAV audio, and has been left as "
                 "it is:\n%s",
                 report.path);
        break;
    case ARCHIVE_OTHER_RATE:
        snprintf(text, size,
                 "This archive holds audio recorded at %u Hz, not %u Hz, and has been left as "
                 "it is:\n%s\nRecord at %u Hz to add to it, or choose another file.",
                 report.foundRate, report.rate, report.path, report.foundRate);
        break;
    case ARCHIVE_NO_ROOM:
        snprintf(text, size,
                 "The disk is full: there is not room for one block of audio (128 KB) on the "
                 "disk of the archive file, so recording has not started. Free some space, or "
                 "choose a file on another disk:\n%s",
                 report.path);
        break;
    case ARCHIVE_HEADER_FAILED: {
        // Tenths of a second, rounded up: never less than may be missing.
        const uint64_t byteRate = uint64_t{report.rate} * FRAME_BYTES;
        // The audio past what the header claims, as tenths of a second at the recorded rate.
        // Claimed below length keeps the unsigned subtraction from wrapping, and a zero rate gives
        // 0 rather than a division by zero. With a byte rate of 192000 and 100000 bytes unclaimed,
        // (1000000 + 191999) / 192000 = 6, shown as 0.6 s.
        const uint32_t tenths =
            report.claimed < report.length && byteRate > 0
                ? static_cast<uint32_t>(
                      (uint64_t{report.length - report.claimed} * 10 + byteRate - 1) / byteRate)
                : 0;
        snprintf(text, size,
                 "Recording stopped, but the archive's header could not be written at the end. "
                 "All the audio recorded is in the file; its header may leave out the last "
                 "%u.%u s of it, which players then do not play. Recording to this file again "
                 "brings the header up to date:\n%s",
                 tenths / 10, tenths % 10, report.path);
        break;
    }
    case ARCHIVE_FULL:
        snprintf(text, size,
                 "Recording stopped: the archive has reached the 4 GB limit of a WAV file. "
                 "Everything recorded is kept in:\n%s",
                 report.path);
        break;
    // Any other result falls here, worded as a failed write; diskFull alone picks which of the two
    // texts is used, and only the second gives the system's reason.
    default: {
        // A drive unplugged or a share gone is no full disk: the system says what it was.
        int length;
        if (report.diskFull) {
            length =
                snprintf(text, size,
                         "Recording stopped: the archive could not be written (is the disk full?). "
                         "Everything recorded up to the last whole block is kept in:\n%s",
                         report.path);
        } else {
            length = snprintf(text, size,
                              "Recording stopped: the archive could not be written:\n%s\n%s\n"
                              "Everything recorded up to the last write is kept in the file.",
                              report.path, report.reason);
        }
        // Tenths of a second, rounded up: never less than was lost.
        const uint32_t tenths = (report.unwrittenMs + 99) / 100;
        // snprintf returns the length it wanted, which may reach or pass the buffer's end, or is
        // negative on an error; only a first text that fitted whole is extended, from its
        // terminator. For example, unwrittenMs of 250 gives (250 + 99) / 100 = 3, shown as 0.3 s,
        // and any 1 to 100 ms gives 0.1 s, while 0 ms adds nothing.
        if (tenths > 0 && length > 0 && static_cast<size_t>(length) < size) {
            snprintf(text + length, size - static_cast<size_t>(length),
                     "\nThe last %u.%u s recorded, which was waiting to be written, is not in it.",
                     tenths / 10, tenths % 10);
        }
        break;
    }
    }
    return text;
}

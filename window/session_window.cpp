#include "session_window.h"

#include "archive/win32/writer_thread.h"
#include "caption_window.h"
#include "capture/win32/capture.h"
#include "controls.h"
#include "device_list.h"
#include "messages.h"
#include "recorder/reports.h"
#include "recorder/session.h"
#include "recording_window.h"
#include "start_window.h"
#include "store.h"
#include "window_text.h"

#include <cstdio>

namespace {

// The session: idle, recording or saving, and what follows the save.
Session gSession;
// The writer's news as the window last read it, for the save and its report.
WriterNews gSaveNews;

// How often the caption tells of audio waiting on this PC while nothing is
// recorded: its archive waited for, then the join.
constexpr UINT IDLE_WATCH_MS = 500;

// How the save went, told when it went wrong: a failed write is the news,
// whatever the header's fate, with the audio that did not reach the disk.
void ReportSave(HWND window) {
    const ArchiveResult result =
        gSaveNews.failure != ARCHIVE_OK ? gSaveNews.failure : gSaveNews.finalised;
    // A header the archive's disk did not take is brought up to date when
    // the audio waiting on this PC is joined: the caption says where it is.
    if (result == ARCHIVE_OK ||
        (result == ARCHIVE_HEADER_FAILED && gSaveNews.keptPath[0] != '\0')) {
        return;
    }
    ArchiveReport report = {
        result, gSaveNews.path,       SelectedRate(), 0, gSaveNews.length, gSaveNews.claimed, false,
        "",     gSaveNews.unwrittenMs};
    report.diskFull =
        gSaveNews.error == ERROR_DISK_FULL || gSaveNews.error == ERROR_HANDLE_DISK_FULL;
    const ReasonText reason = SystemReason(gSaveNews.error);
    report.reason = reason.text;
    ShowMessage(window, FormatArchiveReport(report), MB_OK);
}

void ShowSavingCaption(HWND window) {
    CaptionFacts facts = FlowFacts();
    facts.saving = gSession.phase == SESSION_SAVING;
    // Rounded up: a save under way never says 0 s.
    facts.savingSeconds = (gSaveNews.waitingMs + 999) / 1000;
    // A save that waits for the disk says so.
    const DiskNews disk = DiskNewsOf(gSaveNews);
    facts.archiveOut = facts.saving && disk.out;
    facts.archiveFull = disk.full;
    facts.outageSeconds = disk.outageMs / 1000;
    // Audio waiting joined while nothing is recorded: told as a save's join
    // is, and while its archive is out, where it waits.
    const bool joining = gSaveNews.idleJoin == IDLE_JOIN_JOINING && !disk.out;
    facts.keptBytes = facts.saving || joining ? disk.keptBytes : 0;
    facts.keptPath =
        facts.saving || joining || gSaveNews.keptPath[0] == '\0' ? nullptr : gSaveNews.keptPath;
    ShowCaption(window, facts, false);
}

// Windows Vista and later show why the program holds the end of the session
// up, from when it is asked until the save is done or the end called off.
void ShowEndReason(HWND window, bool holding) {
    using Create = BOOL(WINAPI*)(HWND, LPCWSTR);
    using Destroy = BOOL(WINAPI*)(HWND);
    const HMODULE user = GetModuleHandleW(L"user32.dll");
    if (holding) {
        const Create create = reinterpret_cast<Create>(
            reinterpret_cast<void*>(GetProcAddress(user, "ShutdownBlockReasonCreate")));
        if (create != nullptr) {
            create(window, L"Saving the recording");
        }
        return;
    }
    const Destroy destroy = reinterpret_cast<Destroy>(
        reinterpret_cast<void*>(GetProcAddress(user, "ShutdownBlockReasonDestroy")));
    if (destroy != nullptr) {
        destroy(window);
    }
}

// Stop, Close, a failure and log-off alike, once the session is saving, in
// this order: the buttons, the device and what it still holds, the losses
// under way, then the writer saves what is queued, finalises the archive
// and ends its timeline (FinishSaving).
void BeginSaving(HWND window) {
    // The caption first: whoever sees the buttons given back sees it too.
    ReadWriter(TheWriter(), gSaveNews);
    ShowSavingCaption(window);
    ShowButtons(window, false);
    EndFlow();
    EndWriting(TheWriter(), FlowDeviceClock());
    ReadWriter(TheWriter(), gSaveNews);
    ShowSavingCaption(window);
}

// A start the session decided on, now or once a save is done. A join of
// audio waiting is stopped and undone first, whatever the archive: the
// writer holds no archive when the Start opens its own, and the Start to
// the archive of that audio joins it first, as after a crash.
void StartAsDecided(HWND window, SessionAction action) {
    if (action != SESSION_START && action != SESSION_START_UNATTENDED) {
        return;
    }
    HoldWaitingAudio(TheWriter());
    WaitForWriter(INFINITE);
    if (StartRecordingNow(window, action == SESSION_START)) {
        RecordingBegun(gSession);
    } else {
        JoinWhileIdle(window);
    }
}

void FinishSaving(HWND window, bool report) {
    const SessionAction after = SaveEnded(gSession);
    if (ReleaseEnd(gSession)) {
        ShowEndReason(window, false);
    }
    // A device whose close was refused is closed again on the watches to come.
    if (!FlowDeviceHeld()) {
        KillTimer(window, WATCH_TIMER);
    }
    KeepSystemAwake(false);
    ShowItemText(window, ID_LEFT_LEVEL, "");
    ShowSavingCaption(window);
    // The file the writer ended in, should it have gone on at the seam lately.
    ShowSeam(window);
    // Devices may have come or gone while recording.
    ListDevices(window);
    if (report) {
        ReportSave(window);
    }
    if (after == SESSION_CLOSE) {
        DestroyWindow(window);
    } else if (after == SESSION_START || after == SESSION_START_UNATTENDED) {
        StartAsDecided(window, after);
    } else {
        JoinWhileIdle(window);
    }
}

// A save that waits for a disk out of reach or full: the window stays
// until the disk is back and the audio saved, or that audio is given up now.
// Waiting is the default: a stray Enter loses nothing.
void AskToWaitForDisk(HWND window) {
    ReadWriter(TheWriter(), gSaveNews);
    // Audio that waits on this PC's disk needs no waiting for the archive.
    if (gSaveNews.disk == DISK_WELL || !gSaveNews.busy || gSaveNews.keeping) {
        return;
    }
    char text[320];
    snprintf(text, sizeof text,
             "%s, and %u s of audio wait for it.\n\nWait for the disk, and close once the audio is "
             "saved? No closes now and gives up that audio.",
             gSaveNews.diskFull ? "The archive's disk is full"
                                : "Harkwell cannot reach the archive",
             (gSaveNews.waitingMs + 999) / 1000);
    if (ShowMessage(window, text, MB_YESNO | MB_ICONWARNING) == IDNO) {
        GiveUpWriting(TheWriter());
    }
}

} // namespace

void JoinWhileIdle(HWND window) {
    JoinWaitingAudio(TheWriter());
    SetTimer(window, WATCH_TIMER, IDLE_WATCH_MS, nullptr);
}

void HoldWaitingAtEnd() {
    HoldWaitingAudio(TheWriter());
    WaitForWriter(INFINITE);
}

void StartFromWindow(HWND window, bool attended) {
    StartAsDecided(window, DecideStart(gSession, attended));
}

void StopFromWindow(HWND window) {
    if (DecideStop(gSession) == SESSION_SAVE) {
        BeginSaving(window);
    }
}

void AskToClose(HWND window) {
    SessionAction action = DecideClose(gSession);
    if (action == SESSION_ASK) {
        // No is the default: a stray Enter keeps the recording going. The
        // recording goes on while the question is up: its blocks arrive
        // through the box's own message loop.
        const int answer =
            ShowMessage(window, "Harkwell is recording. Stop the recording and close?",
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        action = AnswerClose(gSession, answer == IDYES);
    }
    // The window stays, saying so, while the save goes on; the report, if
    // any, is read before the program ends.
    if (action == SESSION_SAVE) {
        BeginSaving(window);
    } else if (action == SESSION_CLOSE) {
        DestroyWindow(window);
    }
    if (action == SESSION_SAVE || action == SESSION_WAIT) {
        AskToWaitForDisk(window);
    }
}

void AskForTimeToSave(HWND window) {
    if (DecideEndQuery(gSession) == SESSION_HOLD_END) {
        ShowEndReason(window, true);
    }
}

void EndForSession(HWND window, bool ending) {
    if (!ending) {
        if (ReleaseEnd(gSession)) {
            ShowEndReason(window, false);
        }
        return;
    }
    const SessionAction action = DecideSessionEnd(gSession);
    if (action == SESSION_SAVE) {
        BeginSaving(window);
    }
    // Nobody is there to answer: the save is waited for, and if Windows ends
    // the process first, what is on the disk is a true archive all the same.
    if (action != SESSION_CLOSE) {
        WaitForWriter(INFINITE);
        ReadWriter(TheWriter(), gSaveNews);
        FinishSaving(window, false);
    }
    DestroyWindow(window);
}

void HandleWatchTick(HWND window) {
    FlowTick(window);
    if (gSession.phase == SESSION_SAVING) {
        ReadWriter(TheWriter(), gSaveNews);
        if (gSaveNews.busy) {
            ShowSavingCaption(window);
        } else {
            FinishSaving(window, true);
        }
    } else if (gSession.phase == SESSION_IDLE) {
        ReadWriter(TheWriter(), gSaveNews);
        ShowSavingCaption(window);
        if (!FlowDeviceHeld() && gSaveNews.idleJoin == IDLE_JOIN_OFF) {
            KillTimer(window, WATCH_TIMER);
        }
    }
}

bool RecordingUnderWay() {
    return gSession.phase == SESSION_RECORDING;
}

// The session as the window meets it: the window's commands (Start, Stop,
// Close, log-off), decided by the session and carried out here, and the
// block-ready messages and watch ticks of a recording.
#pragma once

#include <windows.h>

bool RecordingUnderWay();
// Nothing is recorded (the program started, or a save is done): audio
// waiting on this PC is joined once its archive can be had, with no Start,
// the caption telling of it.
void JoinWhileIdle(HWND window);
// As the program ends: a join of audio waiting under way is stopped, its
// audio kept on this PC for the next run.
void HoldWaitingAtEnd();
// `attended` when a person pressed Start; not when the command line asked
// for it, and nobody may be there to answer a question.
void StartFromWindow(HWND window, bool attended);
void StopFromWindow(HWND window);
// Esc, the close box and Alt+F4: a recording ends only when the user says so.
void AskToClose(HWND window);
// Log-off or shut-down is coming: Windows is asked for time while a
// recording is saved.
void AskForTimeToSave(HWND window);
// Log-off or shut-down (`ending`): the recording ends without a word, for
// nobody is there to answer, and the archive is finalised before Windows
// ends the process. Or the end was called off, and the session goes on.
void EndForSession(HWND window, bool ending);
void HandleWatchTick(HWND window);

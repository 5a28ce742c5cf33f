// The session: whether the recorder is idle, recording or saving, and what
// follows the save under way. Each command of the window and the end of
// the Windows session are decided here; the window's handlers carry the
// decisions out. Portable: no platform header.
#pragma once

enum SessionPhase {
    SESSION_IDLE,
    SESSION_RECORDING,
    SESSION_SAVING, // the recording has stopped and the writer saves what it queued,
                    // once the archive's disk is back if it failed
};

// What follows the save under way: one thing, the last asked for, except
// that nothing follows a close.
enum AfterSave {
    AFTER_NOTHING,
    AFTER_CLOSE,
    AFTER_START,            // a person pressed Start
    AFTER_START_UNATTENDED, // the command line asked for it: nobody may answer a question
};

// What the window is to do.
enum SessionAction {
    SESSION_NOTHING,
    SESSION_START,            // start a recording now, for a person at the window
    SESSION_START_UNATTENDED, // start one now, with nobody there to answer
    SESSION_SAVE,             // end the recording and save it
    SESSION_ASK,              // ask whether to stop the recording and close
    SESSION_WAIT,             // the save goes on, the window saying so; then the window closes
    SESSION_CLOSE,            // close the window: the program ends
    SESSION_HOLD_END,         // tell Windows why its session's end waits
};

struct Session {
    SessionPhase phase;
    AfterSave afterSave;
    // The close question is up: its own message loop may bring another Close.
    bool asking;
    // Windows was told why its session's end waits; it is taken back once
    // the save is done or the end is called off.
    bool holdingEnd;
};

// Start, pressed (`attended`) or asked for by the command line.
SessionAction DecideStart(Session& session, bool attended);
// The recording is under way: the window started it.
void RecordingBegun(Session& session);
SessionAction DecideStop(Session& session);
// Esc, the close box and Alt+F4; then the answer to the question, if asked.
SessionAction DecideClose(Session& session);
SessionAction AnswerClose(Session& session, bool yes);
// The save is done: what follows it.
SessionAction SaveEnded(Session& session);
// Windows asks whether its session may end, then ends it or calls it off.
SessionAction DecideEndQuery(Session& session);
SessionAction DecideSessionEnd(Session& session);
// True once, when Windows is to be told that the end no longer waits: the
// save is done, or the end was called off.
bool ReleaseEnd(Session& session);

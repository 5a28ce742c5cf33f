#include "session.h"

namespace {

// The recording ends and its save begins.
SessionAction Save(Session& session) {
    session.phase = SESSION_SAVING;
    return SESSION_SAVE;
}

// The window closes now, or once the recording is saved.
SessionAction CloseWhenSaved(Session& session) {
    if (session.phase == SESSION_IDLE) {
        return SESSION_CLOSE;
    }
    session.afterSave = AFTER_CLOSE;
    return session.phase == SESSION_SAVING ? SESSION_WAIT : Save(session);
}

} // namespace

SessionAction DecideStart(Session& session, bool attended) {
    switch (session.phase) {
    case SESSION_IDLE:
        return attended ? SESSION_START : SESSION_START_UNATTENDED;
    case SESSION_SAVING:
        // Kept until the save is done, unless the window is to close then.
        if (session.afterSave != AFTER_CLOSE) {
            session.afterSave = attended ? AFTER_START : AFTER_START_UNATTENDED;
        }
        return SESSION_NOTHING;
    case SESSION_RECORDING:
        break;
    }
    return SESSION_NOTHING;
}

void RecordingBegun(Session& session) {
    session.phase = SESSION_RECORDING;
}

SessionAction DecideStop(Session& session) {
    return session.phase == SESSION_RECORDING ? Save(session) : SESSION_NOTHING;
}

SessionAction DecideClose(Session& session) {
    if (session.asking || session.afterSave == AFTER_CLOSE) {
        return SESSION_NOTHING;
    }
    if (session.phase == SESSION_RECORDING) {
        // A recording ends only when the user says so.
        session.asking = true;
        return SESSION_ASK;
    }
    return CloseWhenSaved(session);
}

SessionAction AnswerClose(Session& session, bool yes) {
    session.asking = false;
    // The recording went on while the question was up, and may have ended
    // meanwhile, its save even done.
    return yes ? CloseWhenSaved(session) : SESSION_NOTHING;
}

SessionAction SaveEnded(Session& session) {
    session.phase = SESSION_IDLE;
    const AfterSave after = session.afterSave;
    session.afterSave = AFTER_NOTHING;
    switch (after) {
    case AFTER_CLOSE:
        return SESSION_CLOSE;
    case AFTER_START:
        return SESSION_START;
    case AFTER_START_UNATTENDED:
        return SESSION_START_UNATTENDED;
    case AFTER_NOTHING:
        break;
    }
    return SESSION_NOTHING;
}

SessionAction DecideEndQuery(Session& session) {
    if (session.phase == SESSION_IDLE) {
        return SESSION_NOTHING;
    }
    session.holdingEnd = true;
    return SESSION_HOLD_END;
}

SessionAction DecideSessionEnd(Session& session) {
    // Nothing follows: the program ends with the Windows session.
    session.afterSave = AFTER_NOTHING;
    switch (session.phase) {
    case SESSION_RECORDING:
        return Save(session);
    case SESSION_SAVING:
        return SESSION_WAIT;
    case SESSION_IDLE:
        break;
    }
    return SESSION_CLOSE;
}

bool ReleaseEnd(Session& session) {
    const bool holding = session.holdingEnd;
    session.holdingEnd = false;
    return holding;
}

// The session's decisions: sequences of the window's commands, the save's
// end and the end of the Windows session, each with what the window is told
// to do.
#include "recorder/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives a fresh Session through scripted sequences of happenings and checks both the joined list
// of actions it returns and the phase it ends in. Each happening becomes one call into the
// session: starts, stops and closes go through the Decide functions, the close question's answer
// through AnswerClose, and the save's end through SaveEnded followed by ReleaseEnd. The Session
// carries all state between calls, so a case's outcome depends on the whole order of its
// happenings, not only the last one. BEGUN changes the session without yielding an action, so it
// adds nothing to the recorded text.
enum Happening {
    PRESS_START, // a person pressed Start
    ASKED_START, // the command line asked for a recording
    BEGUN,       // the window started the recording
    PRESS_STOP,  //
    CLOSE,       // Esc, the close box or Alt+F4
    YES,         // the answer to the close question
    NO,          //
    SAVED,       // the writer is done
    QUERY_END,   // Windows asks whether its session may end
    END,         // and ends it
    END_CALLED_OFF,
};

// Turns an action into the short word the expected strings use; a value outside the listed cases
// yields "?", which matches no expected string.
const char* ActionName(SessionAction action) {
    switch (action) {
    case SESSION_NOTHING:
        return "-";
    case SESSION_START:
        return "start";
    case SESSION_START_UNATTENDED:
        return "start unattended";
    case SESSION_SAVE:
        return "save";
    case SESSION_ASK:
        return "ask";
    case SESSION_WAIT:
        return "wait";
    case SESSION_CLOSE:
        return "close";
    case SESSION_HOLD_END:
        return "hold end";
    }
    return "?";
}

// Each happening decided in turn: what the window is told, then whether
// Windows is told that the end no longer waits, joined by commas.
std::string Decide(const std::vector<Happening>& happenings, Session& session) {
    // Grows across the whole sequence, one entry per happening other than BEGUN.
    std::string done;
    for (const Happening happening : happenings) {
        // Happenings that decide nothing keep SESSION_NOTHING and print "-"; END_CALLED_OFF, for
        // one, only sets release and so prints "- release".
        SessionAction action = SESSION_NOTHING;
        bool release = false;
        switch (happening) {
        case PRESS_START:
            // The flag tells DecideStart whether a person pressed Start (true) or the command line
            // asked (false); the expected strings show the second as "start unattended".
            action = DecideStart(session, true);
            break;
        case ASKED_START:
            action = DecideStart(session, false);
            break;
        case BEGUN:
            RecordingBegun(session);
            break;
        case PRESS_STOP:
            action = DecideStop(session);
            break;
        case CLOSE:
            action = DecideClose(session);
            break;
        case YES:
        case NO:
            // Both answers share one call; the flag is true only for YES.
            action = AnswerClose(session, happening == YES);
            break;
        case SAVED:
            action = SaveEnded(session);
            // ReleaseEnd is asked after every save's end; the cases expect it to report true only
            // for the first save after a held end ("- release") and false for any later save
            // (plain "-").
            release = ReleaseEnd(session);
            break;
        case QUERY_END:
            action = DecideEndQuery(session);
            break;
        case END:
            action = DecideSessionEnd(session);
            break;
        case END_CALLED_OFF:
            // Calling off the log-off only asks ReleaseEnd, so the action stays SESSION_NOTHING
            // and the entry reads "- release" at once, before any save.
            release = ReleaseEnd(session);
            break;
        }
        // With BEGUN skipped, {PRESS_START, BEGUN, PRESS_STOP, SAVED} has four happenings but
        // three entries: "start, save, -".
        if (happening != BEGUN) {
            // Entries are joined by ", "; the release flag goes after a space inside its own
            // entry, not as an entry of its own.
            done += std::string(done.empty() ? "" : ", ") + ActionName(action);
            done += release ? " release" : "";
        }
    }
    return done;
}

TEST(Session, Decisions) {
    struct {
        const char* name;
        std::vector<Happening> happenings;
        const char* done;
        SessionPhase phase;
    } cases[] = {
        {"start, stop, saved",
         {PRESS_START, BEGUN, PRESS_STOP, SAVED},
         "start, save, -",
         SESSION_IDLE},
        {"a start that failed stays idle", {PRESS_START}, "start", SESSION_IDLE},
        {"Start pressed twice", {PRESS_START, BEGUN, PRESS_START}, "start, -", SESSION_RECORDING},
        {"Stop while idle", {PRESS_STOP}, "-", SESSION_IDLE},
        {"Start during a save goes ahead once saved",
         {PRESS_START, BEGUN, PRESS_STOP, PRESS_START, SAVED},
         "start, save, -, start",
         SESSION_IDLE},
        {"the command line's start during a save, unattended",
         {PRESS_START, BEGUN, PRESS_STOP, ASKED_START, SAVED},
         "start, save, -, start unattended",
         SESSION_IDLE},
        {"the last start asked for is the one",
         {PRESS_START, BEGUN, PRESS_STOP, ASKED_START, PRESS_START, SAVED},
         "start, save, -, -, start",
         SESSION_IDLE},
        {"Close while idle", {CLOSE}, "close", SESSION_IDLE},
        {"Close while recording asks; No goes on",
         {PRESS_START, BEGUN, CLOSE, NO},
         "start, ask, -",
         SESSION_RECORDING},
        {"Yes saves, then closes",
         {PRESS_START, BEGUN, CLOSE, YES, SAVED},
         "start, ask, save, close",
         SESSION_IDLE},
        {"another Close while the question is up",
         {PRESS_START, BEGUN, CLOSE, CLOSE, YES},
         "start, ask, -, save",
         SESSION_SAVING},
        // Log-off's save runs through the question's own message loop.
        {"log-off while the question is up, then Yes",
         {PRESS_START, BEGUN, CLOSE, END, YES},
         "start, ask, save, wait",
         SESSION_SAVING},
        {"the save done while the question is up, then Yes",
         {PRESS_START, BEGUN, CLOSE, END, SAVED, YES},
         "start, ask, save, -, close",
         SESSION_IDLE},
        {"Close during a save waits for it",
         {PRESS_START, BEGUN, PRESS_STOP, CLOSE, SAVED},
         "start, save, wait, close",
         SESSION_IDLE},
        {"close and start both asked during a save: the close wins",
         {PRESS_START, BEGUN, PRESS_STOP, PRESS_START, CLOSE, PRESS_START, SAVED},
         "start, save, -, wait, -, close",
         SESSION_IDLE},
        {"a second Close during the save",
         {PRESS_START, BEGUN, PRESS_STOP, CLOSE, CLOSE},
         "start, save, wait, -",
         SESSION_SAVING},
        {"log-off while idle", {QUERY_END, END}, "-, close", SESSION_IDLE},
        {"log-off while recording: held, saved, released",
         {PRESS_START, BEGUN, QUERY_END, END, SAVED},
         "start, hold end, save, - release",
         SESSION_IDLE},
        {"log-off during a save waits for it, and nothing follows",
         {PRESS_START, BEGUN, PRESS_STOP, PRESS_START, QUERY_END, END, SAVED},
         "start, save, -, hold end, wait, - release",
         SESSION_IDLE},
        {"log-off during a save that was to close",
         {PRESS_START, BEGUN, PRESS_STOP, CLOSE, QUERY_END, END, SAVED},
         "start, save, wait, hold end, wait, - release",
         SESSION_IDLE},
        {"a log-off called off releases the end at once",
         {PRESS_START, BEGUN, QUERY_END, END_CALLED_OFF, PRESS_STOP, SAVED},
         "start, hold end, - release, save, -",
         SESSION_IDLE},
        {"a log-off called off during a save",
         {PRESS_START, BEGUN, PRESS_STOP, QUERY_END, END_CALLED_OFF, SAVED},
         "start, save, hold end, - release, -",
         SESSION_IDLE},
        {"released once: a later save tells Windows nothing",
         {PRESS_START, BEGUN, QUERY_END, PRESS_STOP, SAVED, PRESS_START, BEGUN, PRESS_STOP, SAVED},
         "start, hold end, save, - release, start, save, -",
         SESSION_IDLE},
    };
    for (const auto& c : cases) {
        // Each case begins from a value-initialised Session, so no state carries over from the
        // case before.
        Session session = {};
        EXPECT_EQ(Decide(c.happenings, session), c.done) << c.name;
        // The phase is checked after the last happening only; a PRESS_START with no BEGUN after it
        // still leaves SESSION_IDLE.
        EXPECT_EQ(session.phase, c.phase) << c.name;
    }
}

} // namespace

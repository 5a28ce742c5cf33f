// The writer's platform for the tables that work the writer on the test's
// own thread, one step at a time (writer_fixture.h): no lock to take, no
// thread to wake, the test's clock.
#include "writer_fixture.h"

void LockWriter() {}
void UnlockWriter() {}
void WakeWriter() {}
void SetWriterIdle(bool) {}
uint32_t WriterClock() {
    return gNow;
}

// The recording's decisions as a Windows device fails: buffers that stop
// coming back or come back empty, a held-up window, refused requeues and
// closes, Stop with what the device holds, an awaited device, and a device
// back under another name.
#include "recording_runner.h"

#include <gtest/gtest.h>

namespace {

// Wine's way: the buffers simply stop coming back. The stall is raised after
// three block periods, the loss after the whole ring and three seconds more;
// the device is closed with what it holds and tried every two seconds until
// it opens, and the loss is counted and labelled, once, when it delivers.
TEST(Recording, BuffersStopComingBack) {
    Play("buffers stop",
         Then(Running(0, 2),
              {
                  {Tick(1486 + 2000), "", "Harkwell"},
                  {Tick(1486 + 2229), "flash", "Harkwell - no audio for 2 s"},
                  {Tick(1486 + 4000), "", "Harkwell - no audio for 4 s"},
                  {With(Tick(1486 + LOSS_MS),
                        [](Input& i) {
                            i.open = OPEN_ABSENT;
                            i.drained = {0, 0};
                        }),
                   "flash, pause, close, open fails", "Harkwell - input lost for 5 s"},
                  {With(Tick(1486 + LOSS_MS + 1999), [](Input& i) { i.open = OPEN_ABSENT; }), "",
                   "Harkwell - input lost for 7 s"},
                  {With(Tick(1486 + LOSS_MS + 2000), [](Input& i) { i.open = OPEN_ABSENT; }),
                   "open fails", "Harkwell - input lost for 7 s"},
                  {Tick(1486 + LOSS_MS + 4000), "open", "Harkwell - input lost for 9 s"},
                  {Block(1, 1486 + LOSS_MS + 4800, 1486 + LOSS_MS + 4700),
                   "requeue, label lost 9972 ms from -10772, store 32768",
                   "Harkwell - 1 gap, 10.0 s lost"},
                  {Stop(20000), "close", "Harkwell - 1 gap, 10.0 s lost"},
              }));
}

// A driver that hands every buffer back empty once its device is gone, and
// takes them back without complaint: none is given back, so each comes once;
// the device is lost as soon as it has none, with no gap, label or disk
// check for an empty buffer.
TEST(Recording, EmptyBufferStormEndsInALostDevice) {
    Play("empty storm",
         Then(Running(0, 2),
              {
                  {Empty(3, 1500), "", "Harkwell"},
                  {Empty(4, 1501), "", "Harkwell"},
                  {Empty(1, 1502), "", "Harkwell"},
                  {Empty(2, 1503), "flash, pause", "Harkwell - input lost for 0 s"},
                  {With(Tick(1600), [](Input& i) { i.open = OPEN_ABSENT; }), "close, open fails",
                   "Harkwell - input lost for 0 s"},
                  {Tick(3600), "open", "Harkwell - input lost for 2 s"},
                  // Back, but handing buffers back empty again: closed and tried again.
                  {Empty(1, 3700), "", "Harkwell - input lost for 2 s"},
                  {Empty(2, 3701), "", "Harkwell - input lost for 2 s"},
                  {Empty(3, 3702), "", "Harkwell - input lost for 2 s"},
                  {Empty(4, 3703), "", "Harkwell - input lost for 2 s"},
                  {Tick(5702), "", "Harkwell - input lost for 4 s"},
                  {Tick(5703), "close, open", "Harkwell - input lost for 4 s"},
                  {Block(1, 6500, 6490), "requeue, label lost 4217 ms from -5014, store 32768",
                   "Harkwell - 1 gap, 4.2 s lost"},
              }));
}

// A window held up for eight seconds: the device filled the ring and went
// on, so the audio in between is lost, as one gap, measured once the block
// that last filled before it is handled; its messages come before any tick,
// so the device is not taken as lost.
TEST(Recording, HeldUpWindowIsAGapNotALostDevice) {
    Play("held up",
         Then(Running(0, 1),
              {
                  {With(Block(2, 9000, 1486), [](Input& i) { i.ringWasDry = true; }),
                   "requeue, store 32768", "Harkwell - 1 gap, 0.0 s lost"},
                  {Block(3, 9001, 2229), "requeue, store 32768", "Harkwell - 1 gap, 0.0 s lost"},
                  {Block(4, 9002, 2972), "requeue, store 32768", "Harkwell - 1 gap, 0.0 s lost"},
                  {Block(1, 9003, 3715), "requeue, store 32768, label gap 5285 ms from -5288",
                   "Harkwell - 1 gap, 5.3 s lost"},
                  {Block(2, 9743, 9743), "requeue, store 32768", "Harkwell - 1 gap, 5.3 s lost"},
                  {Tick(9800), "", "Harkwell - 1 gap, 5.3 s lost"},
              }));
}

// The most labels one block decides (MOST_DECIDED_LABELS): its audio ends
// an overflow of the writer's queue, a stall and a dry ring's gap at once.
// Each is labelled, the dry ring's too, which the overflow's count once
// swallowed: the caption's loss is the labels' sum.
TEST(Recording, BlockEndingEveryLossAtOnceLabelsThemAll) {
    const auto full = [](Input& i) { i.queueFull = true; };
    const auto fullAndDry = [](Input& i) {
        i.queueFull = true;
        i.ringWasDry = true;
    };
    const char* dropping = "Harkwell - 1 gap, 0.0 s lost";
    Play("every loss at once",
         Then(Running(0, 1),
              {
                  {With(Block(2, 9000, 1486), fullAndDry), "requeue, drop 32768", dropping},
                  {With(Block(3, 9001, 2229), full), "requeue, drop 32768", dropping},
                  {With(Block(4, 9002, 2972), full), "requeue, drop 32768", dropping},
                  {Tick(9002 + 2300), "flash", "Harkwell - no audio for 2 s"},
                  {Block(1, 9002 + 2400, 3715),
                   "requeue, label gap 2229 ms from -9916, label stall 2400 ms from -2400, "
                   "store 32768, label gap 5285 ms from -7687",
                   "Harkwell - 2 gaps, 7.5 s lost"},
              }));
}

// A slow device gives a block back just within the loss period: the stall is
// raised and labelled, the device never given up.
TEST(Recording, SlowDeviceIsAStallNotALoss) {
    Play("slow", Then(Running(0, 1),
                      {
                          {Tick(743 + 2300), "flash", "Harkwell - no audio for 2 s"},
                          {Tick(743 + LOSS_MS - 1), "", "Harkwell - no audio for 5 s"},
                          {Block(2, 743 + LOSS_MS - 1, 743 + LOSS_MS - 2),
                           "requeue, label stall 5971 ms from -5971, store 32768", "Harkwell"},
                      }));
}

// A device given up after a stall hands back, at its close, what it filled
// after the last block taken: that audio is stored, and the loss, counted
// and labelled, begins where it ends, at Stop as when the device comes back.
TEST(Recording, AudioHandedBackByADeviceGivenUpIsNotLost) {
    // Buffer 3 filled from 1486, then 3000 frames of 4: 811 ms kept.
    const auto handsBack = [](Input& i) { i.drained = {FULL, 12000, 0, 0}; };
    const std::vector<Step> givenUp =
        Then(Running(0, 2), {
                                {Tick(1486 + 2229), "flash", "Harkwell - no audio for 2 s"},
                                {With(Tick(1486 + LOSS_MS),
                                      [&](Input& i) {
                                          handsBack(i);
                                          i.open = OPEN_ABSENT;
                                      }),
                                 "flash, pause, close, store 32768, store 3000, open fails",
                                 "Harkwell - input lost for 5 s"},
                            });
    Play("back",
         Then(givenUp,
              {
                  {Tick(1486 + LOSS_MS + 2000), "open", "Harkwell - input lost for 7 s"},
                  {Block(1, 10300, 10200), "requeue, label lost 7161 ms from -8003, store 32768",
                   "Harkwell - 1 gap, 7.2 s lost"},
              }));
    Play("stopped while lost", Then(givenUp, {
                                                 {Stop(9000), "label lost 6703 ms from -6703",
                                                  "Harkwell - 1 gap, 6.7 s lost"},
                                             }));
}

// A requeue the device refuses loses it at once; a late block of the device
// being given up is kept, and moves the loss's start to when it filled, and
// what the close hands back to where that ends.
TEST(Recording, RefusedRequeueLosesTheDevice) {
    Play("refused requeue",
         Then(Running(0, 1),
              {
                  {With(Block(2, 1486, 1486), [](Input& i) { i.requeueFails = true; }),
                   "requeue, store 32768, flash, pause", "Harkwell - input lost for 0 s"},
                  {Block(3, 1500, 1490), "store 32768", "Harkwell - input lost for 0 s"},
                  {With(Tick(2400),
                        [](Input& i) {
                            i.drained = {FULL, 4000, 0};
                        }),
                   "close, store 32768, store 1000, open", "Harkwell - input lost for 0 s"},
                  {Block(1, 3300, 3200), "requeue, label lost 145 ms from -1045, store 32768",
                   "Harkwell - 1 gap, 0.1 s lost"},
              }));
}

// A close the driver refuses keeps its handle: nothing is opened over its
// buffers until a later close goes through.
TEST(Recording, RefusedCloseIsTriedAgainBeforeAnyOpen) {
    Play("refused close",
         Then(Running(0, 1),
              {
                  {With(Tick(743 + LOSS_MS), [](Input& i) { i.close = CLOSE_REFUSED; }),
                   "flash, pause, close, refused", "Harkwell - input lost for 5 s"},
                  {Tick(743 + LOSS_MS + 1999), "", "Harkwell - input lost for 7 s"},
                  {With(Tick(743 + LOSS_MS + 2000), [](Input& i) { i.close = CLOSE_REFUSED; }),
                   "close, refused", "Harkwell - input lost for 7 s"},
                  {Tick(743 + LOSS_MS + 4000), "close, open", "Harkwell - input lost for 9 s"},
              }));
}

// A close refused at Stop is tried again on each watch after it, until it
// goes through, so that the device is not held until the next recording.
TEST(Recording, CloseRefusedAtStopIsTriedAgainUntilDone) {
    const auto refused = [](Input& i) { i.close = CLOSE_REFUSED; };
    Play("refused at stop",
         Then(Running(0, 1),
              {
                  {With(Stop(1000),
                        [](Input& i) {
                            i.close = CLOSE_REFUSED;
                            i.drained = {FULL, 12000, 0, 0};
                        }),
                   "close, store 32768, store 3000, refused, device held", "Harkwell"},
                  {With(Tick(1250), refused), "close, refused, device held", "Harkwell"},
                  {With(Tick(1500), refused), "close, refused, device held", "Harkwell"},
                  {Tick(1750), "close", "Harkwell"},
                  {Tick(2000), "", "Harkwell"},
                  {Block(2, 2100, 1486), "", "Harkwell"},
              }));
}

// A ring that ran dry and is still open at the end, seen by a requeue or
// not, is timed from the block periods of the buffers the reset hands back
// full, and labelled after the block that filled last before it.
TEST(Recording, DryRingAtTheEndIsTimedAndLabelled) {
    const auto dry = [](Input& i) { i.ringWasDry = true; };
    const std::vector<Step> seenDry =
        Then(Running(0, 4), {
                                {With(Block(1, 9000, 3715), dry), "requeue, store 32768",
                                 "Harkwell - 1 gap, 0.0 s lost"},
                            });
    // Buffers 2 to 4 filled at 4458, 5201 and 5944; 1 had 100 ms of audio.
    Play("seen by a requeue", Then(seenDry, {
                                                {With(Stop(9100),
                                                      [](Input& i) {
                                                          i.drained = {FULL, FULL, FULL, 17640};
                                                      }),
                                                 "close, store 32768, store 32768, store 32768, "
                                                 "label gap 3056 ms from -3156, store 4410",
                                                 "Harkwell - 1 gap, 3.1 s lost"},
                                            }));
    // Buffer 1, given back at 9000, filled too: dry again until the reset.
    Play("dry again at the reset",
         Then(seenDry, {
                           {With(Stop(20000),
                                 [](Input& i) {
                                     i.drained = {FULL, FULL, FULL, FULL};
                                 }),
                            "close, store 32768, store 32768, store 32768, "
                            "label gap 3056 ms from -14056, store 32768, "
                            "label gap 10257 ms from -10257",
                            "Harkwell - 2 gaps, 13.3 s lost"},
                       }));
    // The window held up through the end: no requeue saw the ring dry, but
    // every buffer came back full, the last filled at 3715.
    Play("held up through the end",
         Then(Running(0, 1), {
                                 {With(Stop(9000),
                                       [](Input& i) {
                                           i.drained = {FULL, FULL, FULL, FULL};
                                       }),
                                  "close, store 32768, store 32768, store 32768, store 32768, "
                                  "label gap 5285 ms from -5285",
                                  "Harkwell - 1 gap, 5.3 s lost"},
                             }));
    // The device lost after it: the loss, after the audio the reset hands
    // back, takes the dry spell in, one gap.
    Play("lost after it",
         Then(seenDry, {
                           {With(Block(2, 9001, 4458), [](Input& i) { i.requeueFails = true; }),
                            "requeue, store 32768, flash, pause", "Harkwell - input lost for 4 s"},
                           {With(Stop(9100),
                                 [](Input& i) {
                                     i.drained = {FULL, FULL, 17640};
                                 }),
                            "close, store 32768, store 32768, store 4410, "
                            "label lost 3056 ms from -3056",
                            "Harkwell - 1 gap, 3.1 s lost"},
                       }));
    // The last one filled just as the reset came: nothing was lost.
    Play("full at the reset",
         Then(Running(0, 1),
              {
                  {With(Stop(3715),
                        [](Input& i) {
                            i.drained = {FULL, FULL, FULL, FULL};
                        }),
                   "close, store 32768, store 32768, store 32768, store 32768", "Harkwell"},
              }));
}

// Stop, Close and log-off store what the reset hands back: whole blocks whose
// messages were waiting, then the whole frames of the part filled, in order.
TEST(Recording, StopStoresWhatTheDeviceHolds) {
    Play("stop", Then(Running(0, 1), {
                                         {With(Stop(1000),
                                               [](Input& i) {
                                                   i.drained = {FULL, 12000, 0, 0};
                                               }),
                                          "close, store 32768, store 3000", "Harkwell"},
                                         // Nothing comes after it.
                                         {Block(2, 1100, 1000), "", "Harkwell"},
                                         {Tick(9000), "", "Harkwell"},
                                     }));
    // During a loss: the loss up to Stop is counted and labelled, after what
    // the device still held.
    Play("stop while lost",
         Then(Running(0, 1),
              {
                  {With(Tick(743 + LOSS_MS), [](Input& i) { i.open = OPEN_ABSENT; }),
                   "flash, pause, close, open fails", "Harkwell - input lost for 5 s"},
                  {Stop(10000), "label lost 9257 ms from -9257", "Harkwell - 1 gap, 9.3 s lost"},
              }));
    // During a stall: labelled as one.
    Play("stop while stalled",
         Then(Running(0, 1), {
                                 {Tick(3000), "flash", "Harkwell - no audio for 2 s"},
                                 {With(Stop(4000),
                                       [](Input& i) {
                                           i.drained = {0, 0, 0, 0};
                                       }),
                                  "close, label stall 3257 ms from -3257", "Harkwell"},
                             }));
}

// Started unattended without its device: no audio is expected, so there is
// no stall and no gap; the device is tried every two seconds, and recording
// goes on once it delivers, also under Windows' numbered name.
TEST(Recording, AwaitedDeviceAtLogOn) {
    Play("awaited", {
                        {Await(0), "", "Harkwell - waiting for USB Audio"},
                        {Tick(1999), "", "Harkwell - waiting for USB Audio"},
                        {With(Tick(2000), [](Input& i) { i.open = OPEN_REFUSED; }), "open fails",
                         "Harkwell - waiting for USB Audio"},
                        {Tick(30000), "open", "Harkwell - waiting for USB Audio"},
                        {Block(1, 30800, 30743), "requeue, store 32768", "Harkwell"},
                        {Stop(31000), "close", "Harkwell"},
                    });
    Play("awaited, stopped", {
                                 {Await(0), "", "Harkwell - waiting for USB Audio"},
                                 {Stop(9000), "", "Harkwell"},
                             });
}

// A device that comes back under another name is labelled so; one that
// comes back and fails again is a second loss.
TEST(Recording, DeviceBackAndLostAgain) {
    Play("back and lost again",
         Then(Running(0, 1),
              {
                  {With(Tick(743 + LOSS_MS), [](Input& i) { i.renamedTo = "Mic (2- USB Audio)"; }),
                   "flash, pause, close, open", "Harkwell - input lost for 5 s"},
                  {Block(1, 743 + LOSS_MS + 800, 743 + LOSS_MS + 743),
                   "requeue, label lost 5972 ms from -6772 as Mic (2- USB Audio), store 32768",
                   "Harkwell - 1 gap, 6.0 s lost"},
                  {Empty(2, 9000), "", "Harkwell - 1 gap, 6.0 s lost"},
                  {Empty(3, 9001), "", "Harkwell - 1 gap, 6.0 s lost"},
                  {Empty(4, 9002), "", "Harkwell - 1 gap, 6.0 s lost"},
                  {Empty(1, 9003), "flash, pause", "Harkwell - input lost for 1 s"},
                  {Stop(12000), "close, label lost 4542 ms from -4542",
                   "Harkwell - 2 gaps, 10.5 s lost"},
              }));
}

} // namespace

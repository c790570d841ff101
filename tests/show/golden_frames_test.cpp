// The shipped show frame by frame: the hash of every frame and of the audio of a headless
// run against the committed list, tests/golden/frames.txt. A difference names the first
// retraces that changed and their scenes. When a change of the frames or the sound is
// meant, `make golden` writes the list again.
#include <gtest/gtest.h>

#include "frame_hash_list.h"
#include "support/shipped_show.h"

TEST(GoldenFrames, EveryFrameAndTheAudioOfTheShippedShowAreTheListed) {
    FrameHashList golden;
    std::string error;
    ASSERT_TRUE(ReadFrameHashListFile(INTRO_SOURCE_DIR "/tests/golden/frames.txt", golden, error))
        << error;
    const fixture::ShippedFolder folder;
    const fixture::ShowRun run = fixture::RunShippedShow(folder, {"--frame-hashes", "hashes.txt"});
    ASSERT_EQ(run.program.exitCode, 0) << run.program.err;
    FrameHashList now;
    ASSERT_TRUE(ReadFrameHashListFile(folder.File("hashes.txt"), now, error)) << error;
    const HashListChanges changes = CompareFrameHashLists(golden, now);
    EXPECT_TRUE(changes.None()) << DescribeChanges(golden, now, changes, ScenesOfReport(run.report),
                                                   10)
                                << "(make golden writes the list again when the change is meant)";
}

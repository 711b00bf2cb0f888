/*
 * Checks how dropped URI lists become paths and how `DragTracker` turns motions, URI data, drops
 * and leaves into page events, with no real drag behind them. Each call returns the emissions due
 * at that moment, so the tests compare event names and JSON text in order. Nothing is reported
 * until the URIs arrive, and the paths are then kept for the drop event.
 */
#include "bridge/drag_events.h"

#include <gtest/gtest.h>

namespace quillora::bridge {
namespace {

TEST(DraggedFiles, UrisBecomeDecodedPaths) {
  // `%FF` decodes to a byte that is not UTF-8, so U+FFFD (`\xEF\xBF\xBD`) stands in for it. A URI
  // with another scheme keeps its scheme and host but is still decoded: `y%2F` becomes `y/`.
  const std::vector<std::string> uris = {"file:///home/a%20b/r%C3%A9sum%C3%A9.pdf", "file:///tmp/bad%FF", "https://x/y%2F"};
  EXPECT_EQ(dropped_paths(uris),
            (std::vector<std::string>{"/home/a b/r\xC3\xA9sum\xC3\xA9.pdf", "/tmp/bad\xEF\xBF\xBD", "https://x/y/"}));
}

TEST(DragTracker, EntersOnceThePathsAreKnownThenMovesAndDrops) {
  DragTracker drag;
  EXPECT_TRUE(drag.motion(1.5, 2).empty());
  EXPECT_TRUE(drag.wants_uris());
  drag.uris_requested();
  EXPECT_FALSE(drag.wants_uris());
  EXPECT_EQ(drag.uris(std::vector<std::string>{"file:///a"}),
            (std::vector<DragEmission>{{"velto://drag-enter", R"({"paths":["/a"],"position":{"x":1.5,"y":2.0}})"}}));
  EXPECT_EQ(drag.motion(3, 4), (std::vector<DragEmission>{{"velto://drag-over", R"({"position":{"x":3.0,"y":4.0}})"}}));
  EXPECT_EQ(drag.drop(5, 6), (std::vector<DragEmission>{{"velto://drag-drop", R"({"paths":["/a"],"position":{"x":5.0,"y":6.0}})"}}));
  EXPECT_TRUE(drag.dropped());
  EXPECT_TRUE(drag.leave().empty()) << "a finished drop leaves nothing to report";
}

TEST(DragTracker, ADropBeforeThePathsWaitsForThem) {
  DragTracker drag;
  EXPECT_TRUE(drag.drop(7, 8).empty());
  EXPECT_TRUE(drag.wants_uris());
  // One call yields both events, enter before drop, each at the drop's 7, 8 because no motion came
  // earlier.
  EXPECT_EQ(drag.uris(std::vector<std::string>{"file:///b"}),
            (std::vector<DragEmission>{{"velto://drag-enter", R"({"paths":["/b"],"position":{"x":7.0,"y":8.0}})"},
                                       {"velto://drag-drop", R"({"paths":["/b"],"position":{"x":7.0,"y":8.0}})"}}));
  EXPECT_TRUE(drag.dropped());
}

TEST(DragTracker, LeavingReportsOnlyAnEnteredDrag) {
  DragTracker drag;
  EXPECT_TRUE(drag.leave().empty());
  (void)drag.motion(0, 0);
  (void)drag.uris(std::vector<std::string>{"file:///c"});
  EXPECT_EQ(drag.leave(), (std::vector<DragEmission>{{"velto://drag-leave", "null"}}));
  EXPECT_TRUE(drag.uris(std::vector<std::string>{"file:///late"}).empty()) << "data after the drag ended is ignored";
  EXPECT_TRUE(drag.motion(1, 1).empty()) << "a new drag starts over";
  EXPECT_TRUE(drag.wants_uris());
}

}  // namespace
}  // namespace quillora::bridge

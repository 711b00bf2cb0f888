// Paths taken apart and put together as texts, without the file system.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/groups/path_text.h"

namespace {

namespace path_text = quillora::shell::path_text;
using std::nullopt;
using Paths = std::vector<std::string>;

TEST(PathText, NormalizeDropsDotsLetsDotDotRemoveThePartBeforeAndKeepsATrailingSeparator) {
  struct Case {
    std::string path, normalized;
  } cases[] = {
      {"..", ".."},
      {".", "."},
      {"", "."},
      {"a/b/../c/", "a/c/"},
      {"/a/./b//c", "/a/b/c"},
      {"./a", "a"},
      {"/..", "/"},
      {"../a", "a"},
      {"a/..", "."},
      // Nothing left of a relative path is still relative, never the root.
      {"a/../", "./"},
      {"./", "./"},
      {"../", "../"},
      {"/", "/"},
      {"a\\", "a\\/"},
  };
  for (const auto& c : cases) EXPECT_EQ(path_text::normalize(c.path), c.normalized) << '"' << c.path << '"';
}

TEST(PathText, JoinPutsOneSeparatorBetweenElementsAndNormalizes) {
  struct Case {
    Paths paths;
    std::string joined;
  } cases[] = {
      {{"a", "b"}, "a/b"},
      {{}, "."},
      {{"a/", "/b"}, "a/b"},
      {{"/", "usr", "..", "etc"}, "/etc"},
      {{"a", ".."}, "."},
      {{"a\\", "b"}, "a\\b"},  // an element ending in "\\" gets no "/"
  };
  for (const auto& c : cases) EXPECT_EQ(path_text::join(c.paths), c.joined) << testing::PrintToString(c.paths);
}

TEST(PathText, ResolveStartsFromTheBaseAndAnAbsoluteElementStartsOver) {
  EXPECT_EQ(path_text::resolve("/work", Paths{"a", "../b/./c"}), "/work/b/c");
  EXPECT_EQ(path_text::resolve("/work", Paths{"a", "/etc", "x"}), "/etc/x");
  EXPECT_EQ(path_text::resolve("/work", Paths{}), "/work");
  EXPECT_EQ(path_text::resolve("/", Paths{"../.."}), "/");
}

TEST(PathText, ParentFileNameAndExtension) {
  struct Case {
    std::string path;
    std::optional<std::string> parent, name, extension;
  } cases[] = {
      {"/", nullopt, nullopt, nullopt},
      {"", nullopt, nullopt, nullopt},
      {"file", "", "file", nullopt},
      {"/a/b.txt", "/a", "b.txt", "txt"},
      {"a/b/", "a", "b", nullopt},
      {"/a", "/", "a", nullopt},
      {"a.tar.gz", "", "a.tar.gz", "gz"},
      {".bashrc", "", ".bashrc", nullopt},
      {"name.", "", "name.", ""},
      {"dir.d/file", "dir.d", "file", nullopt},
      {"a/..", "a", nullopt, nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_text::parent(c.path), c.parent) << '"' << c.path << '"';
    EXPECT_EQ(path_text::file_name(c.path), c.name) << '"' << c.path << '"';
    EXPECT_EQ(path_text::extension(c.path), c.extension) << '"' << c.path << '"';
  }
}

TEST(PathText, AbsolutePathsStartAtTheRoot) {
  EXPECT_TRUE(path_text::is_absolute("/"));
  EXPECT_TRUE(path_text::is_absolute("/a/.."));
  EXPECT_FALSE(path_text::is_absolute("a/b"));
  EXPECT_FALSE(path_text::is_absolute(""));
  EXPECT_FALSE(path_text::is_absolute("\\a"));
}

}  // namespace

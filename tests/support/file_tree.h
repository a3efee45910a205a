// A folder's files as the comparison with unzip sees them: relative path ->
// contents ("/" for folders) and modification time.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace sfxtest {

using FileTree = std::map<std::string, std::pair<std::string, long>>;

inline FileTree ReadFileTree(const std::filesystem::path& root) {
  FileTree tree;
  if (!std::filesystem::exists(root)) return tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    std::string relative = std::filesystem::relative(item.path(), root).string();
    if (item.is_directory()) {
      tree[relative] = {"/", 0};
    } else {
      std::ifstream in(item.path(), std::ios::binary);
      struct stat info;
      stat(item.path().c_str(), &info);
      tree[relative] = {std::string(std::istreambuf_iterator<char>(in), {}), static_cast<long>(info.st_mtime)};
    }
  }
  return tree;
}

// The same files and folders, contents and file times.
inline void ExpectSameTree(const FileTree& expected, const FileTree& extracted, const std::string& context = "") {
  ASSERT_EQ(expected.size(), extracted.size()) << context;
  for (const auto& [path, item] : expected) {
    auto found = extracted.find(path);
    ASSERT_TRUE(found != extracted.end()) << path;
    EXPECT_EQ(found->second.first, item.first) << path;
    if (item.first != "/") {
      EXPECT_EQ(found->second.second, item.second) << path;
    }
  }
}

}  // namespace sfxtest

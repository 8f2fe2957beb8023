#include "support/squashfs_fixtures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "common/sha256.h"

namespace tavimor::test {
namespace fs = std::filesystem;

std::string run_program(const std::vector<std::string>& arguments) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipe_ends[1]);
  std::string output;
  std::array<char, 65536> buffer;
  for (ssize_t n; (n = read(pipe_ends[0], buffer.data(), buffer.size())) > 0;) {
    output.append(buffer.data(), static_cast<std::size_t>(n));
  }
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string command;
    for (const auto& argument : arguments) command += argument + " ";
    throw std::runtime_error("command failed: " + command);
  }
  return output;
}

void write_file(const fs::path& path, const std::string& content, int mode) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  fs::permissions(path, static_cast<fs::perms>(mode));
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void make_image(const fs::path& source, const fs::path& image,
                const std::vector<std::string>& options) {
  std::vector<std::string> arguments = {"mksquashfs",
                                        source.string(),
                                        image.string(),
                                        "-noappend",
                                        "-quiet",
                                        "-no-progress",
                                        "-no-xattrs",
                                        "-all-time",
                                        "0",
                                        "-mkfs-time",
                                        "0",
                                        "-force-uid",
                                        "1000",
                                        "-force-gid",
                                        "1000"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  run_program(arguments);
}

void pad_file(const fs::path& path, std::uintmax_t size) { fs::resize_file(path, size); }

void make_resource_tree(const fs::path& root) {
  std::mt19937 generator(42);
  std::string noise(300000, '\0');
  for (auto& c : noise) c = static_cast<char>(generator());
  write_file(root / "etc/EasyUI.cfg", "{\"startup\": \"zkgui\"}\n", 0644);
  write_file(root / "etc/secret.conf", "key=value\n", 0600);
  write_file(root / "bin/tool", "#!/bin/sh\necho tool\n", 04755);
  write_file(root / "lib/libfont+ui-1.0_x.so", noise, 0755);
  write_file(root / "ui/images/empty.png", "", 0644);
  for (int i = 0; i < 12; ++i) {
    write_file(root / "ui/images" / ("icon" + std::to_string(i) + ".png"),
               noise.substr(static_cast<std::size_t>(i) * 1000, 500 + i * 37), 0644);
  }
  fs::create_directories(root / "data/empty");
  fs::create_directories(root / "tmp");
  fs::permissions(root / "tmp", static_cast<fs::perms>(01777));
  fs::permissions(root / "etc", static_cast<fs::perms>(0750));
  fs::permissions(root, static_cast<fs::perms>(0755));
}

namespace {

int mode_bits(const std::string& text) {
  int mode = 0;
  const char* letters = "rwxrwxrwx";
  for (int i = 0; i < 9; ++i) {
    const char c = text[1 + i];
    if (c == letters[i] || c == 's' || c == 't') mode |= 1 << (8 - i);
  }
  if (text[3] == 's' || text[3] == 'S') mode |= 04000;
  if (text[6] == 's' || text[6] == 'S') mode |= 02000;
  if (text[9] == 't' || text[9] == 'T') mode |= 01000;
  return mode;
}

}  // namespace

std::map<std::string, ListedEntry> tree_entries(const fs::path& root) {
  std::map<std::string, ListedEntry> entries;
  entries[""].directory = true;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(item.path(), root).generic_string();
    ListedEntry& entry = entries[name];
    entry.directory = item.is_directory();
    if (!entry.directory) {
      entry.size = item.file_size();
      entry.sha256 = sha256_file(item.path());
    }
  }
  return entries;
}

std::map<std::string, ListedEntry> unsquashfs_entries(const fs::path& image,
                                                      const fs::path& scratch) {
  std::map<std::string, ListedEntry> entries;
  std::istringstream listing(run_program({"unsquashfs", "-lln", image.string()}));
  for (std::string line; std::getline(listing, line);) {
    std::istringstream fields(line);
    std::string permissions, owner, size, date, time, path;
    fields >> permissions >> owner >> size >> date >> time;
    std::getline(fields >> std::ws, path);
    const std::string prefix = "squashfs-root";
    if (path.rfind(prefix, 0) != 0) continue;
    std::string name = path.substr(prefix.size());
    if (!name.empty()) name.erase(0, 1);
    ListedEntry& entry = entries[name];
    entry.directory = permissions[0] == 'd';
    entry.mode = mode_bits(permissions);
    const auto slash = owner.find('/');
    entry.uid = static_cast<std::uint32_t>(std::stoul(owner.substr(0, slash)));
    entry.gid = static_cast<std::uint32_t>(std::stoul(owner.substr(slash + 1)));
  }
  const fs::path tree = scratch / "unsquashfs-tree";
  run_program(
      {"unsquashfs", "-quiet", "-no-progress", "-no-xattrs", "-d", tree.string(), image.string()});
  for (const auto& [name, extracted] : tree_entries(tree)) {
    ListedEntry& entry = entries[name];
    entry.size = extracted.size;
    entry.sha256 = extracted.sha256;
  }
  fs::remove_all(tree);
  return entries;
}

}  // namespace tavimor::test

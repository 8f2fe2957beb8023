// Real peers for the tool tests: a loopback HTTPS server with its own CA, and zip archives built
// by Python's zipfile.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace tavimor::test {

inline std::filesystem::path source_dir() {
  // Helper scripts are found under TAVIMOR_SOURCE_DIR, or under the current directory when it is
  // unset.
  const char* value = std::getenv("TAVIMOR_SOURCE_DIR");
  return value ? value : ".";
}

inline std::string read_file(const std::filesystem::path& path) {
  // A file that cannot be opened yields an empty string rather than an error.
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs a program to its end, feeding input; returns its standard output or fails the test.
inline std::string run_capture(const std::string& program, const QStringList& arguments,
                               const std::string& input = {}) {
  QProcess process;
  process.start(QString::fromStdString(program), arguments);
  // Failures are recorded with EXPECT, so the test goes on and the returned output may be empty.
  EXPECT_TRUE(process.waitForStarted(10000));
  process.write(input.data(), static_cast<qint64>(input.size()));
  // Closing stdin gives the child end of input; a script that reads all of it would otherwise wait
  // until the 60 s timeout.
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput().toStdString();
}

// Writes a zip archive described as JSON (see make_zip.py) to path.
inline void make_zip(const std::filesystem::path& path, const std::string& members) {
  std::string bytes = run_capture(
      "/usr/bin/python3",
      {QString::fromStdString((source_dir() / "tests/tools/make_zip.py").string())}, members);
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class HttpsServer {
 public:
  HttpsServer() {
    // The server's stderr goes to the test's own stderr.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start("/usr/bin/python3",
                   {QString::fromStdString((source_dir() / "tests/tools/https_server.py").string()),
                    QString::fromStdString(folder_.path().string())});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 20 ms for up to 30 s for the port file, failing early if the process has already
    // exited.
    while (!std::filesystem::exists(folder_ / "port")) {
      if (std::chrono::steady_clock::now() > deadline || process_.state() == QProcess::NotRunning) {
        throw std::runtime_error("HTTPS test server did not start");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The port file holds the listening port as text.
    port_ = std::stoi(read_file(folder_ / "port"));
  }
  ~HttpsServer() {
    // The server is killed rather than asked to stop, and the wait then reaps it.
    process_.kill();
    process_.waitForFinished(5000);
  }

  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::filesystem::path ca_file() const { return folder_ / "ca.pem"; }
  std::filesystem::path files() const { return folder_ / "files"; }
  // Request paths received so far, in order.
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    // The log is read fresh on each call, so counts taken before and after a call show how many
    // requests it made.
    std::istringstream text(read_file(folder_ / "requests.log"));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }

 private:
  TempDir folder_;
  QProcess process_;
  int port_ = 0;
};

}  // namespace tavimor::test

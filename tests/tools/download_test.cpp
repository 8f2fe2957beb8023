/*
 * Tests download() against a loopback HTTPS server that is started once per suite. A fetched body
 * must match the expected SHA-256 digest before it replaces the destination. The tests also cover
 * reuse of a file that already matches, redirects that must stay on HTTPS, the MAX_DOWNLOAD_BYTES
 * cap, progress reports and the failure paths. Each fetch writes first to a sibling file with the
 * .partial extension, and the tests inspect that file after a failure to see how much was written.
 * Progress arrives through the Report callback, and the server's request log shows whether a
 * network round trip happened.
 */
#include "tools/download.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "common/sha256.h"
#include "tool_fixtures.h"

namespace tavimor {
namespace {

namespace fs = std::filesystem;
using test::HttpsServer;
using test::read_file;
using test::TempDir;

// SHA-256 of size zero bytes, hashed in pieces so no test holds a large body in memory.
std::string zeros_digest(std::uint64_t size) {
  Sha256 hash;
  const std::string block(1 << 20, '\0');
  // Feeds whole 1 MiB blocks while they fit. For example, 2,500,000 bytes takes two full blocks
  // (2,097,152 bytes) and leaves 402,848 bytes for the tail.
  for (; size >= block.size(); size -= block.size()) hash.update(block);
  // The remainder may be zero, in which case an empty view is hashed, so size 0 gives the digest
  // of no bytes.
  hash.update(std::string_view(block).substr(0, size));
  return hash.hex();
}

class DownloadTest : public ::testing::Test {
 protected:
  // One server process serves every test in the suite, and NO_PROXY makes loopback requests bypass
  // any proxy set in the environment.
  static void SetUpTestSuite() {
    setenv("NO_PROXY", "127.0.0.1", 1);
    server_ = new HttpsServer();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  fs::path fetch(const std::string& path, const fs::path& destination,
                 const std::string& expected) {
    // Every fetch passes the fixture's CA file so the server's certificate is trusted; the last
    // test calls download without it to see the opposite.
    return download(server_->url(path), destination, expected, record_, options());
  }
  DownloadOptions options() const { return DownloadOptions{server_->ca_file()}; }
  // Counts lines in the server's request log, which tells whether download went to the network or
  // not.
  std::size_t requests() const { return server_->requests().size(); }

  static HttpsServer* server_;
  TempDir dir_;
  std::vector<Json> reports_;
  // Asserts that every report comes from the download step and keeps its detail for comparison in
  // order.
  Report record_ = [this](std::string_view step, const Json& detail) {
    EXPECT_EQ(step, "download");
    reports_.push_back(detail);
  };
};

HttpsServer* DownloadTest::server_ = nullptr;

TEST_F(DownloadTest, FetchesVerifiesAndRenamesOntoTheDestination) {
  test::make_zip(server_->files() / "tool.zip", R"([{"name": "a.txt", "data": "hello"}])");
  const std::string expected = sha256_file(server_->files() / "tool.zip");
  const fs::path destination = dir_ / "nested/tool.zip";

  // download returns the destination path it wrote.
  EXPECT_EQ(fetch("/files/tool.zip", destination, expected), destination);

  EXPECT_EQ(sha256_file(destination), expected);
  // The partial file takes the destination's stem with .partial, here nested/tool.partial, and it
  // must be gone once the body lands on the destination.
  EXPECT_FALSE(fs::exists(dir_ / "nested/tool.partial"));
  ASSERT_EQ(reports_.size(), 1u);
  // A tiny body still gets one report, after its first chunk, with zero whole megabytes.
  EXPECT_EQ(reports_[0], Json::parse(R"({"megabytes": 0})"));
}

TEST_F(DownloadTest, ReusedArchiveMakesNoRequestAndWrongArchiveIsFetchedAgain) {
  test::make_zip(server_->files() / "reuse.zip", R"([{"name": "b.txt", "data": "fresh"}])");
  const std::string expected = sha256_file(server_->files() / "reuse.zip");
  const fs::path destination = dir_ / "reuse.zip";
  // Seeding the destination with the correct bytes means download should only hash it and skip the
  // request.
  fs::copy_file(server_->files() / "reuse.zip", destination);

  std::size_t before = requests();
  fetch("/files/reuse.zip", destination, expected);
  EXPECT_EQ(requests(), before);
  EXPECT_TRUE(reports_.empty());

  // Rewrites the destination with other content, so its digest no longer matches and exactly one
  // new request follows.
  test::make_zip(destination, R"([{"name": "b.txt", "data": "stale"}])");
  fetch("/files/reuse.zip", destination, expected);
  EXPECT_EQ(requests(), before + 1);
  EXPECT_EQ(sha256_file(destination), expected);
}

TEST_F(DownloadTest, RedirectToPlainHttpFailsAndLeavesAnEmptyPartialFile) {
  test::make_zip(server_->files() / "moved.zip", R"([{"name": "c.txt", "data": "x"}])");
  const fs::path destination = dir_ / "moved.zip";
  // Stale content in the partial file shows that it is emptied before the plain-HTTP redirect is
  // refused.
  std::ofstream(dir_ / "moved.partial") << "left from an earlier attempt";

  try {
    fetch("/redirect-http/moved.zip", destination, sha256_file(server_->files() / "moved.zip"));
    FAIL() << "a plain-HTTP hop was accepted";
  } catch (const InvalidArgument& error) {
    EXPECT_STREQ(error.what(), "Download must retain HTTPS");
  }
  // The partial file is left behind, empty, while the destination is never created.
  EXPECT_TRUE(fs::exists(dir_ / "moved.partial"));
  EXPECT_EQ(fs::file_size(dir_ / "moved.partial"), 0u);
  EXPECT_FALSE(fs::exists(destination));
}

TEST_F(DownloadTest, RedirectThatStaysOnHttpsIsFollowed) {
  test::make_zip(server_->files() / "hop.zip", R"([{"name": "d.txt", "data": "y"}])");
  const std::string expected = sha256_file(server_->files() / "hop.zip");
  fetch("/redirect-https/hop.zip", dir_ / "hop.zip", expected);
  EXPECT_EQ(sha256_file(dir_ / "hop.zip"), expected);
}

TEST_F(DownloadTest, SizeCapAcceptsExactlyTheLimitAndRefusesOneByteMore) {
  const fs::path destination = dir_ / "big.zip";
  // The body is exactly the cap, and its digest is computed in pieces so the test never holds the
  // body in memory.
  fetch("/zeros/" + std::to_string(MAX_DOWNLOAD_BYTES), destination,
        zeros_digest(MAX_DOWNLOAD_BYTES));
  EXPECT_EQ(fs::file_size(destination), MAX_DOWNLOAD_BYTES);

  const fs::path second = dir_ / "bigger.zip";
  try {
    fetch("/zeros/" + std::to_string(MAX_DOWNLOAD_BYTES + 1), second,
          zeros_digest(MAX_DOWNLOAD_BYTES + 1));
    FAIL() << "an oversized body was accepted";
  } catch (const InvalidArgument& error) {
    EXPECT_STREQ(error.what(), "Unexpected download size");
  }
  // Everything up to the limit was written; the chunk holding the excess byte never was.
  EXPECT_EQ(fs::file_size(dir_ / "bigger.partial"), MAX_DOWNLOAD_BYTES);
  EXPECT_FALSE(fs::exists(second));
}

TEST_F(DownloadTest, ReportsWholeMegabytesAfterTheFirstChunkAndEveryTenMore) {
  // 25 MiB gives reports at 1 megabyte after the first chunk, then at 11 and 21; 31 lies past the
  // end, so there are three reports.
  const std::uint64_t size = 25 * 1048576;
  fetch("/zeros/" + std::to_string(size), dir_ / "mid.zip", zeros_digest(size));
  std::vector<Json> expected;
  for (int megabytes : {1, 11, 21}) expected.push_back(Json{{"megabytes", megabytes}});
  EXPECT_EQ(reports_, expected);
}

TEST_F(DownloadTest, DigestMismatchKeepsTheOldDestination) {
  const fs::path destination = dir_ / "kept.zip";
  std::ofstream(destination) << "the old copy";
  try {
    // The body is 1000 zero bytes but the digest is for 999, so verification fails after the whole
    // body has been written to kept.partial.
    fetch("/zeros/1000", destination, zeros_digest(999));
    FAIL() << "a body with the wrong digest was kept";
  } catch (const InvalidArgument& error) {
    EXPECT_STREQ(error.what(), "Tool download checksum mismatch; please retry later");
  }
  EXPECT_EQ(read_file(destination), "the old copy");
  EXPECT_EQ(fs::file_size(dir_ / "kept.partial"), 1000u);
}

TEST_F(DownloadTest, HttpErrorsAndUntrustedCertificatesAreNetworkFailures) {
  // An HTTP error status for a file the server lacks surfaces as NetworkError rather than
  // InvalidArgument.
  EXPECT_THROW(fetch("/files/missing.zip", dir_ / "a.zip", zeros_digest(0)), NetworkError);
  // Without the test authority the server's certificate is not trusted.
  EXPECT_THROW(download(server_->url("/zeros/10"), dir_ / "b.zip", zeros_digest(10), record_),
               NetworkError);
  // The failed handshake leaves no destination file.
  EXPECT_FALSE(fs::exists(dir_ / "b.zip"));
}

}  // namespace
}  // namespace tavimor

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "json/json_parser.h"
#include "update/update_check.h"
#include "update_check_fixture.h"

namespace corvane {
namespace {

using test::Installation;

TEST(LoadLocalManifest, NeedsAListWithAtLeastOneElement) {
  struct Case {
    std::string document;
    bool loads;
    int32_t count;
  };
  // A list loads even with text after it, and its elements need not be objects. An empty list, an
  // object, empty text and a cut-off document all fail.
  const Case cases[] = {
      {R"([{"File":"a"}])", true, 1},
      {R"([{"File":"a"},{"File":"b"}] trailing)", true, 2},
      {R"([7])", true, 1},
      {R"([])", false, 0},
      {R"({"File":"a"})", false, 0},
      {"", false, 0},
      {"[{", false, 0},
  };
  for (const Case& c : cases) {
    Installation inst;
    inst.Install("data\\update.json", c.document);
    EXPECT_EQ(inst.Check().LoadLocalManifest(), c.loads) << c.document;
    ASSERT_EQ(inst.Check().Manifest() != nullptr, c.loads) << c.document;
    if (c.loads) {
      EXPECT_EQ(inst.Check().Manifest()->ElementCount(), c.count);
    }
    // None of these documents, whether it loads or fails, adds a log line.
    EXPECT_TRUE(inst.Host().log.empty());
  }
}

TEST(LoadLocalManifest, AMissingCopyIsQuietAnUnreadableOneIsLogged) {
  Installation inst;
  // A copy that does not exist fails without logging.
  EXPECT_FALSE(inst.Check().LoadLocalManifest());
  EXPECT_TRUE(inst.Host().log.empty());

  inst.Install("data\\update.json", "");
  // A file one byte over the parser's limit fails, and this failure is logged once with the
  // "LoadUpdateJson: " prefix.
  std::filesystem::resize_file(inst.Native("data\\update.json"), TJson::kMaxDocumentBytes + 1);
  EXPECT_FALSE(inst.Check().LoadLocalManifest());
  ASSERT_EQ(inst.Host().log.size(), 1u);
  EXPECT_EQ(inst.Host().log[0].rfind("LoadUpdateJson: ", 0), 0u) << inst.Host().log[0];
}

TEST(StoreLocalManifest, ReplacesTheCopyInOneStepAndReadsItBack) {
  Installation inst;
  const std::string first = R"([{"File":"a.dat","Hash":"x","Size":1}])";
  ASSERT_TRUE(inst.Check().StoreLocalManifest(first));
  EXPECT_EQ(inst.Content("data\\update.json"), first);
  // The hard link keeps the first file's data reachable under another name.
  std::filesystem::create_hard_link(inst.Native("data\\update.json"), inst.Outside("old-manifest"));

  const std::string second = R"([{"File":"b.dat"},{"File":"c.dat"}])";
  ASSERT_TRUE(inst.Check().StoreLocalManifest(second));
  EXPECT_EQ(inst.Content("data\\update.json"), second);
  // The link still shows the first bytes, so the second store wrote a new file and put it in place
  // rather than overwriting the old one.
  EXPECT_EQ(test::ReadFile(inst.Outside("old-manifest")), first);
  ASSERT_TRUE(inst.Check().LoadLocalManifest());
  EXPECT_EQ(inst.Check().Manifest()->ElementCount(), 2);
}

// Bytes stored with their parsed tree load without parsing again, but only while the local copy
// still holds them: a copy changed in between is what loads.
TEST(StoreLocalManifest, AParsedManifestIsTakenOnlyWhileTheCopyHoldsItsBytes) {
  Installation inst;
  const std::string body = R"([{"File":"a.dat","Hash":"x","Size":1}])";
  // The parsed tree is loaded instead of reparsing, and the load marks the manifest as checked.
  ASSERT_TRUE(inst.Check().StoreLocalManifest(body, TJson::ParseDocument(body)));
  ASSERT_TRUE(inst.Check().LoadLocalManifest());
  ASSERT_EQ(inst.Check().Manifest()->ElementCount(), 1);
  EXPECT_TRUE(inst.Check().ManifestChecked());

  ASSERT_TRUE(inst.Check().StoreLocalManifest(body, TJson::ParseDocument(body)));
  const std::string edited = R"([{"File":"a.dat"},{"File":"b.dat"},{"File":"c.dat"}])";
  // Editing the copy after storing means the stored tree no longer matches, so the load parses the
  // edited copy instead.
  inst.Install("data\\update.json", edited);
  ASSERT_TRUE(inst.Check().LoadLocalManifest());
  EXPECT_EQ(inst.Check().Manifest()->ElementCount(), 3);
  EXPECT_FALSE(inst.Check().ManifestChecked()) << "the edited copy is checked by the run";

  // A tree is taken once: the next load reads the copy again.
  ASSERT_TRUE(inst.Check().StoreLocalManifest(body, TJson::ParseDocument(body)));
  ASSERT_TRUE(inst.Check().LoadLocalManifest());
  // The second load finds no stored tree left, reads the file and is not marked checked.
  ASSERT_TRUE(inst.Check().LoadLocalManifest());
  EXPECT_FALSE(inst.Check().ManifestChecked());
  // An empty list in the copy fails to load, which shows the load read the file and not a kept
  // tree.
  inst.Install("data\\update.json", "[]");
  EXPECT_FALSE(inst.Check().LoadLocalManifest());
}

}  // namespace
}  // namespace corvane

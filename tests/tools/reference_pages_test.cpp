// kivara's generated bash completion and manual page: the completion offers
// what the command line accepts, and the page describes every command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/kivara_tool.h"
#include "tools/child_process.h"

namespace tarn::testing {
namespace {

// Runs the tool's two generator commands, completion and manpage, and checks what they print by
// using it. The completion script is saved to a file and sourced in a real bash, which gets the
// typed words by hand, calls _kivara and prints the offers one per line. The manual page is
// searched as text and, where groff is installed, also rendered. Neither generator command may
// appear in its own product: the completion must not offer them and the page must not describe
// them.
class ReferencePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kTool == nullptr) GTEST_SKIP() << "kivara is not built";
  }
  static std::string Generate(const char* command) {
    const ChildResult run = RunChild(kTool, {kTool, command}, 10000);
    // Not a fatal check, because the fatal ones work only in functions that return void. The test
    // goes on with whatever was printed.
    EXPECT_EQ(run.exit_status, 0) << run.err;
    return run.out;
  }
};

TEST_F(ReferencePagesTest, CompletionOffersCommandsAndTheirOptions) {
  const std::string script = ::testing::TempDir() + "kivara_completion_" + std::to_string(getpid()) + ".bash";
  std::ofstream(script) << Generate("completion");
  const struct {
    std::string line;  // the words typed so far; the last one is completed
    std::vector<std::string> offered;
    std::vector<std::string> not_offered;
  } cases[] = {
      {"kivara wa", {"watch"}, {"info"}},
      {"kivara --json in", {"info"}, {}},
      {"kivara watch --ho", {"--host"}, {"--count"}},
      {"kivara alarm tr", {"trigger"}, {}},
      {"kivara -v rec o", {"on", "off"}, {"status"}},
      {"kivara ", {"info", "watch", "demo", "--json", "--version"}, {"completion", "manpage"}},
      // The values an option or argument takes.
      {"kivara info --type ", {"brisk", "cobalt", "camera", "encoder", "flint"}, {"--host", "info"}},
      {"kivara info --host h --type c", {"cobalt", "camera"}, {"brisk"}},
      {"kivara logs --type cobalt ", {"access", "network", "error", "event"}, {"--host"}},
      {"kivara preset ", {"set", "go", "delete"}, {"--channel"}},
      {"kivara aux 0 ", {"on", "off", "status"}, {}},
      {"kivara search --kinds ", {"manual", "vmd", "sdbackup"}, {"--from"}},
      {"kivara help ", {"search", "alarm"}, {"completion"}},
      {"kivara ptz --port ", {}, {"--pan", "ptz"}},
  };
  for (const auto& c : cases) {
    // Sets up what bash gives a completion function. Splitting the line drops a trailing blank, so
    // an empty word is added for it: "kivara " becomes two words and COMP_CWORD is 1, while
    // "kivara wa" also has two words and completes the second. A line must not be empty, as its
    // last character is read, nor hold a single quote, which would end the quoting.
    const std::string shell = "source '" + script + "'; read -r -a COMP_WORDS <<< '" + c.line + "'; " +
                              (c.line.back() == ' ' ? "COMP_WORDS+=(''); " : "") +
                              "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kivara; printf '%s\\n' \"${COMPREPLY[@]}\"";
    const ChildResult run = RunChild("/bin/bash", {"/bin/bash", "-c", shell}, 10000);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    for (const std::string& word : c.offered) {
      EXPECT_NE(run.out.find(word + "\n"), std::string::npos) << c.line << " -> " << run.out;
    }
    for (const std::string& word : c.not_offered) {
      // The newline put in front lets the first offer match like the others, so a word counts only
      // as a whole line and not as the end of a longer one.
      EXPECT_EQ(("\n" + run.out).find("\n" + word + "\n"), std::string::npos) << c.line << " -> " << run.out;
    }
  }
  std::remove(script.c_str());
}

TEST_F(ReferencePagesTest, ManualPageDescribesEveryCommandAndRendersCleanly) {
  const std::string page = Generate("manpage");
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(page.rfind(".TH KIVARA 1 ", 0), 0u) << page.substr(0, 80);
  for (const char* section :
       {".SS info\n", ".SS watch\n", ".SS alarm\n", ".SS alarm trigger\n", ".SS rec on\n", ".SS demo\n",
        ".SH EXIT STATUS\n", ".SH EXAMPLES\n", ".SH DEFAULTS\n", ".SH CONNECTION OPTIONS\n", ".B KIVARA_PASSWORD\n",
        ".B \\-\\-json\n", ".B ptz\n\\-\\-channel 1,"}) {
    EXPECT_NE(page.find(section), std::string::npos) << section;
  }
  // Every exit status the tool has.
  for (const char* status : {"0", "1", "2", "3", "4", "5", "6", "130"}) {
    // The newline after the number keeps status 1 from being satisfied by the entry for 130.
    EXPECT_NE(page.find(".TP\n.B " + std::string(status) + "\n"), std::string::npos) << status;
  }
  // The connection options once, not under every command.
  const std::string host = ".B \\-\\-host ";
  EXPECT_NE(page.find(host), std::string::npos);
  // The second search starts one character after the first hit, so finding nothing means the
  // option stands there exactly once.
  EXPECT_EQ(page.find(host, page.find(host) + 1), std::string::npos);
  EXPECT_EQ(page.find(".SS completion"), std::string::npos);
  EXPECT_EQ(page.find(".SS manpage"), std::string::npos);
  // No text line may start as a roff request by accident.
  for (std::size_t at = page.find("\n'"); at != std::string::npos; at = page.find("\n'", at + 1)) {
    // In roff a line that begins with an apostrophe is a request just like one that begins with a
    // dot, so text wrapped before a quoted word would be lost from the rendered page. The failure
    // is not fatal, so every such line gets reported.
    ADD_FAILURE() << "line starting with ': " << page.substr(at + 1, 40);
  }

  // Without groff the test still passes on the text checks above.
  if (access("/usr/bin/groff", X_OK) != 0) return;  // rendering needs groff
  const std::string file = ::testing::TempDir() + "kivara_" + std::to_string(getpid()) + ".1";
  std::ofstream(file) << page;
  // -z suppresses the rendered output and -ww turns on all warnings, so an empty error stream
  // means that groff had nothing to complain about.
  const ChildResult render = RunChild("/usr/bin/groff", {"/usr/bin/groff", "-man", "-Tutf8", "-ww", "-z", file}, 10000);
  EXPECT_EQ(render.exit_status, 0);
  EXPECT_EQ(render.err, "");
  std::remove(file.c_str());
}

}  // namespace
}  // namespace tarn::testing

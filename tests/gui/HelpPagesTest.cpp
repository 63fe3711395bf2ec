// Help in each language: the main window finds the shipped help page of the
// language it shows and opens it (the desktop's handler for files is a text
// browser here, which loads the page), and the pages link only to their own
// sections.

#include "tests/gui/MainFormFixture.h"

#include <QDesktopServices>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <regex>

namespace quorta {
namespace {

using A = TMainAction;

// Runs once per language, with lanNumber 0 for English and 1 for German, and builds a fresh
// harness and browser for each case so that nothing carries over from the previous language.
TEST(HelpPages, TheHelpActionOpensThePageOfTheLanguageShown) {
  const struct {
    int language;
    const char* folder;
    const char* title;
  } cases[] = {{0, "en", "Quorta user guide"}, {1, "de", "Quorta Benutzerhandbuch"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    testing::MainFormOptions options;
    // showScanDialog=0 keeps the scan window from opening at start, so the help action is the only
    // thing that brings up a window.
    options.ini = "[Program]\nshowScanDialog=0\n[Languages]\nlanNumber=" + std::to_string(c.language) + "\n";
    options.withHelpPages = true;
    testing::MainFormHarness h(options);
    QTextBrowser browser;
    // The browser takes over "file" URLs, so the page the form opens is loaded into it through
    // setSource and can then be checked for its path and title.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "setSource");
    h.form->show();
    ASSERT_TRUE(h.WaitFor([&] { return h.form->isVisible(); }));
    h.form->UpdateActions();
    EXPECT_TRUE(h.form->HelpAvailable());
    ASSERT_TRUE(h.form->Action(A::Help)->isEnabled());
    h.form->Action(A::Help)->trigger();
    // The handler is removed right after the action has run, before the browser goes out of scope
    // at the end of this iteration.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(browser.source().toLocalFile().toStdString(),
              h.program.folder.File(std::string("INIFiles/help/") + c.folder + "/index.html"));
    EXPECT_EQ(browser.documentTitle().toStdString(), c.title);
    // No message box may appear, so finding and opening the page raised no error.
    EXPECT_TRUE(h.MessageIds().empty());
  }
}

TEST(HelpPages, EveryLinkOfAPageLeadsToOneOfItsSections) {
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    const std::string page = testing::ReadWholeFile(std::string(QUORTA_SOURCE_DIR) + "/dist/INIFiles/help/" +
                                                    language + "/index.html");
    ASSERT_FALSE(page.empty());
    std::vector<std::string> sections;
    // Collects the value of every id attribute on the page; the link targets are then checked
    // against this list, so href="#scan" passes only if id="scan" occurs somewhere on the page.
    const std::regex id("id=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), id); it != std::sregex_iterator(); ++it)
      sections.push_back((*it)[1].str());
    const std::regex link("href=\"#([^\"]+)\"");
    int links = 0;
    // Counts every in-page link, including those whose target is missing, which fail one by one
    // with their target name.
    for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator(); ++it, ++links)
      EXPECT_NE(std::find(sections.begin(), sections.end(), (*it)[1].str()), sections.end()) << (*it)[1].str();
    EXPECT_GE(links, 7) << "the contents line links every section";
    for (const char* topic : {"scan", "record", "open", "logs", "export", "settings"})
      EXPECT_NE(std::find(sections.begin(), sections.end(), topic), sections.end()) << topic;
  }
}

}  // namespace
}  // namespace quorta

/*
 * Tests the catalogue reader, its grouping and its look-ups, mostly through loadFixtures, which
 * returns the catalogue, ontology and load log for fixture files. Each entry is read in token
 * order: name, code, pair count, the pairs, mass file, mesh, category. Entries are grouped by
 * category, while their indexes keep file order. Malformed input is recorded as diagnostics keyed
 * by line. The last tests use the global catalogue and ontology, so they clear them before and
 * after.
 */
#include "KnowledgeTestSupport.h"

#include "knowledge/Catalogue.h"

#include <algorithm>
#include <sstream>

namespace
{
std::vector<std::string> groupNames(const Catalogue& catalogue)
{
    std::vector<std::string> names;
    for (const auto& group : catalogue.groups())
        names.push_back(group->name);
    return names;
}

std::vector<std::string> entryNames(const CatalogueGroup& group)
{
    std::vector<std::string> names;
    for (const auto& entry : group.entries)
        names.push_back(entry->name);
    return names;
}

// Returns nullptr when the name is not found, because findEntry leaves the pointer untouched on
// failure.
const CatalogueEntry* entryNamed(const Catalogue& catalogue, const std::string& name)
{
    const CatalogueEntry* entry = nullptr;
    catalogue.findEntry(name, entry);
    return entry;
}

TEST(CatalogueGrouping, AmpersandJoinsTheGroupOfItsPrefix)
{
    auto kb = loadFixtures("", "grouping.txt");
    ASSERT_TRUE(kb->catalogueRead);
    const Catalogue& catalogue = kb->catalogue;
    // Groups keep the order in which their categories first appear. "a&B" stays a group of its own
    // beside "A&B", and "AB" stays apart from "A".
    EXPECT_EQ(groupNames(catalogue), (std::vector<std::string>{"A&B", "A", "AB", "a&B"}));
    const auto& groups = catalogue.groups();
    EXPECT_EQ(entryNames(*groups[0]), (std::vector<std::string>{"e1", "e5"})); // A&B&C joins the earlier A&B
    EXPECT_EQ(entryNames(*groups[1]), (std::vector<std::string>{"e2", "e3", "e6"}));
    EXPECT_EQ(entryNames(*groups[2]), (std::vector<std::string>{"e4"}));
    EXPECT_EQ(entryNames(*groups[3]), (std::vector<std::string>{"e7"}));
    // Indexes follow the file, whatever the grouping.
    EXPECT_EQ(catalogue.entryCount, 7);
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(entryNamed(catalogue, "e" + std::to_string(i))->index, i - 1);
    EXPECT_EQ(entryNamed(catalogue, "e5")->category, "A&B&C");
    EXPECT_TRUE(kb->log.diagnostics.empty()) << listDiagnostics(kb->log.diagnostics);
}

TEST(CatalogueReading, EntriesCarryEveryTokenInOrder)
{
    auto kb = loadFixtures("", "pair-counts.txt");
    ASSERT_TRUE(kb->catalogueRead);
    const CatalogueEntry* two = entryNamed(kb->catalogue, "two");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->code, 3);
    ASSERT_EQ(two->attributes.size(), 2u);
    EXPECT_EQ(two->attributes[0].first, "colour");
    EXPECT_EQ(two->attributes[0].second, "red");
    EXPECT_EQ(two->attributes[1].first, "size");
    EXPECT_EQ(two->attributes[1].second, "4");
    EXPECT_EQ(two->massFile, "two.mass");
    EXPECT_EQ(two->mesh, "two.mesh");
    EXPECT_EQ(two->category, "A");
    // Zero and negative counts read no pairs: the next token is the mass file.
    for (const char* name : {"none", "negative"})
    {
        const CatalogueEntry* entry = entryNamed(kb->catalogue, name);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->attributes.empty());
        EXPECT_EQ(entry->massFile, std::string(name) + ".mass");
        EXPECT_EQ(entry->mesh, std::string(name) + ".mesh");
    }
    // One "Loading" line is printed per entry, in file order.
    EXPECT_EQ(kb->log.console,
              (std::vector<std::string>{"Loading none.mass", "Loading negative.mass", "Loading two.mass"}));
    EXPECT_TRUE(hasDiagnostic(kb->log.diagnostics, 2, "negative pair count -3; no pairs read"));
    // Each entry records the line it started on.
    EXPECT_EQ(kb->log.entryLines, (std::vector<int>{1, 2, 3}));
}

TEST(CatalogueReading, NotSpecifiedStandsForNoEntry)
{
    auto kb = loadFixtures("", "unnamed_entries.txt");
    ASSERT_TRUE(kb->catalogueRead);
    // The NotSpecified name yields no entry, so only the chair is counted, and it gets index 0.
    EXPECT_EQ(kb->catalogue.entryCount, 1);
    ASSERT_NE(entryNamed(kb->catalogue, "chair"), nullptr);
    EXPECT_EQ(entryNamed(kb->catalogue, "chair")->index, 0);
    EXPECT_EQ(kb->log.console, (std::vector<std::string>{"Loading chair.mass"}));
    EXPECT_TRUE(kb->log.diagnostics.empty()) << listDiagnostics(kb->log.diagnostics);
}

TEST(CatalogueReading, EndOfFileAfterTheLastEntryAddsNothing)
{
    for (const char* name : {"no-final-newline.txt", "final-newlines.txt"})
    {
        SCOPED_TRACE(name);
        auto kb = loadFixtures("", name);
        EXPECT_EQ(kb->catalogue.entryCount, 1);
        ASSERT_EQ(kb->catalogue.groups().size(), 1u);
        EXPECT_EQ(kb->catalogue.groups()[0]->entries[0]->category, "A");
        EXPECT_TRUE(kb->log.diagnostics.empty()) << listDiagnostics(kb->log.diagnostics);
    }
    // An empty file still counts as read, with no entries, groups or console lines.
    auto empty = loadFixtures("", "empty.txt");
    EXPECT_TRUE(empty->catalogueRead);
    EXPECT_EQ(empty->catalogue.entryCount, 0);
    EXPECT_TRUE(empty->catalogue.groups().empty());
    EXPECT_TRUE(empty->log.console.empty());
}

TEST(CatalogueReading, EntryCutShortKeepsWhatWasRead)
{
    // An entry cut short is still kept: its second value and everything after the pairs stay empty
    // strings.
    auto kb = loadFixtures("", "cut-short.txt");
    ASSERT_EQ(kb->catalogue.entryCount, 2);
    const CatalogueEntry* cut = entryNamed(kb->catalogue, "cut");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->index, 1);
    EXPECT_EQ(cut->code, 2);
    ASSERT_EQ(cut->attributes.size(), 2u);
    EXPECT_EQ(cut->attributes[1].first, "k2");
    EXPECT_EQ(cut->attributes[1].second, "");
    EXPECT_EQ(cut->massFile, "");
    EXPECT_EQ(cut->mesh, "");
    EXPECT_EQ(cut->category, "");
    // The console line comes before the mass file would have been known.
    EXPECT_EQ(kb->log.console, (std::vector<std::string>{"Loading whole.mass", "Loading "}));
    EXPECT_TRUE(hasDiagnostic(kb->log.diagnostics, 2, "cut short by the end of the file before its attribute pairs"));
}

TEST(CatalogueReading, PairCountIsNotTrustedBeyondTheFile)
{
    auto kb = loadFixtures("", "huge-count.txt");
    ASSERT_EQ(kb->catalogue.entryCount, 1);
    const CatalogueEntry* greedy = entryNamed(kb->catalogue, "greedy");
    ASSERT_NE(greedy, nullptr);
    ASSERT_EQ(greedy->attributes.size(), 2u);
    EXPECT_EQ(greedy->attributes[0].second, "v");
    EXPECT_EQ(greedy->attributes[1].first, "w");
    EXPECT_TRUE(hasDiagnostic(kb->log.diagnostics, 1, "cut short"));
}

TEST(CatalogueReading, IntegerThatIsNoNumberStopsReadingAndKeepsEarlierEntries)
{
    // A bad code drops that entry and ends reading, while the first entry survives.
    auto kb = loadFixtures("", "not-a-number.txt");
    EXPECT_EQ(kb->catalogue.entryCount, 1);
    EXPECT_NE(entryNamed(kb->catalogue, "first"), nullptr);
    EXPECT_EQ(entryNamed(kb->catalogue, "second"), nullptr);
    EXPECT_EQ(kb->log.console, (std::vector<std::string>{"Loading first.mass"}));
    EXPECT_TRUE(hasDiagnostic(kb->log.diagnostics, 2,
                              "entry \"second\": code is not a number (at \"x2\"); the entry is dropped and "
                              "reading stops here"))
        << listDiagnostics(kb->log.diagnostics);

    struct Case
    {
        const char* text;
        int entries;
        const char* message;
    };
    // Codes and pair counts outside 32 bits are rejected, as are words in place of a number. Each
    // case reports the problem that stops it.
    const Case cases[] = {
        {"a 1 0 m a.mesh A\nb 99999999999 0 m b.mesh B\n", 1, "code is out of the 32-bit range"},
        {"a 1 0 m a.mesh A\nb 2 -99999999999 m b.mesh B\n", 1, "pair count is out of the 32-bit range"},
        {"a 1 zero m a.mesh A\n", 0, "pair count is not a number"},
        // Stream extraction takes 12 as the code and leaves "abc" as the pair count.
        {"a 12abc 0 m a.mesh A\n", 0, "pair count is not a number (at \"abc\")"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Each case uses a fresh ontology, catalogue and log, with the console output switched
        // off.
        Ontology ontology;
        Catalogue catalogue;
        CatalogueLoadLog log;
        log.printConsole = false;
        std::istringstream in(c.text);
        loadCatalogueFromStream(in, "inline", catalogue, ontology, log);
        EXPECT_EQ(catalogue.entryCount, c.entries);
        EXPECT_TRUE(hasDiagnostic(log.diagnostics, 0, c.message)) << listDiagnostics(log.diagnostics);
    }
}

// The look-up is exact: a different case or a trailing space fails with 1 and leaves the given
// pointer as it was.
TEST(CatalogueLookUp, FindsTheEntryOfTheEarlierGroupExactly)
{
    auto kb = loadFixtures("", "duplicates.txt");
    const CatalogueEntry* lamp = entryNamed(kb->catalogue, "lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->code, 3); // later in the file, but in the earlier group "Light"
    const CatalogueEntry* untouched = lamp;
    EXPECT_EQ(kb->catalogue.findEntry("Lamp", untouched), 1);
    EXPECT_EQ(untouched, lamp);
    EXPECT_EQ(kb->catalogue.findEntry("lamp ", untouched), 1);
}

TEST(CatalogueLookUp, EntriesTakeShapesAndBecomeInstancesByTheTwoLookUps)
{
    auto kb = loadFixtures("lookups.xml", "lookups.txt");
    ASSERT_TRUE(kb->ontologyRead);
    ASSERT_TRUE(kb->catalogueRead);
    struct Case
    {
        const char* entry;
        bool scaleFlag;
        std::int32_t shapeType;
    };
    // A shape type of 0 means the entry was matched to no shape. Otherwise the fixtures give macro
    // and micro symmetry as the shape type plus 1 and plus 2.
    const Case cases[] = {
        {"exact", false, 11},         {"similar", false, 11},   {"firstsimilar", true, 21}, {"letters", false, 0},
        {"similarandcase", true, 51}, {"exactlower", true, 51}, {"none", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entry);
        const CatalogueEntry* entry = entryNamed(kb->catalogue, c.entry);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->scaleFlag, c.scaleFlag);
        EXPECT_EQ(entry->shapeType, c.shapeType);
        EXPECT_EQ(entry->macroSymmetry, c.shapeType == 0 ? 0 : c.shapeType + 1);
        EXPECT_EQ(entry->microSymmetry, c.shapeType == 0 ? 0 : c.shapeType + 2);
    }
    auto instanceNames = [&](std::size_t element)
    {
        std::vector<std::string> names;
        for (const ElementInstance& instance : kb->ontology.elements[element]->instances)
            names.push_back(instance.objectName);
        return names;
    };
    // The instances of each ontology element follow the order of the entries that matched it.
    EXPECT_EQ(instanceNames(0), (std::vector<std::string>{"exact", "letters"}));
    EXPECT_TRUE(instanceNames(1).empty());
    EXPECT_TRUE(instanceNames(2).empty());
    EXPECT_TRUE(instanceNames(3).empty()); // the second "Cup" is never found
    EXPECT_EQ(instanceNames(4), (std::vector<std::string>{"similarandcase", "exactlower"}));
    EXPECT_TRUE(instanceNames(5).empty());
    // "letters" is element 0's second instance and carries its one attribute pair.
    const ElementInstance& letters = kb->ontology.elements[0]->instances[1];
    ASSERT_EQ(letters.attributes.size(), 1u);
    EXPECT_EQ(letters.attributes[0].first, "colour");
    EXPECT_EQ(letters.attributes[0].second, "blue");
}

TEST(CatalogueGlobals, LoadCataloguePrintsOneLinePerEntryAndFillsTheGlobals)
{
    // The globals are cleared first so that nothing left over from another test leaks in, and they
    // are cleared again at the end.
    gOntology.clear();
    gCatalogue.clear();
    EXPECT_TRUE(loadOntology(fixture("lookups.xml")).empty());
    testing::internal::CaptureStdout();
    const auto diagnostics = loadCatalogue(fixture("lookups.txt"));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(diagnostics.empty()) << listDiagnostics(diagnostics);
    // rfind with position 0 tests that the output starts with these two lines.
    EXPECT_EQ(printed.rfind("Loading cup.mass\nLoading mug.mass\n", 0), 0u) << printed;
    // Seven newlines means one "Loading" line for each of the seven entries.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 7);
    const CatalogueEntry* entry = nullptr;
    // Success returns 0 and sets the pointer; a missing name returns 1, as for "wii".
    EXPECT_EQ(findCatalogueEntry("letters", entry), 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->index, 3);
    EXPECT_EQ(findCatalogueEntry("wii", entry), 1);

    // The single-entry reader and adder work on the same globals.
    std::istringstream in("extra 9 0 x.mass x.mesh Plate NotSpecified");
    CatalogueEntry read;
    testing::internal::CaptureStdout();
    // Reading one entry prints its "Loading" line and returns 0.
    EXPECT_EQ(readCatalogueEntry(in, read), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Loading x.mass\n");
    EXPECT_TRUE(read.scaleFlag);
    CatalogueEntry skipped;
    // The token left after "Plate" is NotSpecified, which reads as no entry, so the call returns
    // 1.
    EXPECT_EQ(readCatalogueEntry(in, skipped), 1);
    // The adder takes ownership of a copy of the entry read above and makes it findable through
    // the global look-up.
    addCatalogueEntry(std::make_unique<CatalogueEntry>(read));
    EXPECT_EQ(findCatalogueEntry("extra", entry), 0);
    EXPECT_EQ(entry->mesh, "x.mesh");
    gCatalogue.clear();
    gOntology.clear();
}

TEST(CatalogueReading, MissingFileIsReportedAsUnreadable)
{
    // A missing file leaves the catalogue unread and empty, and is reported as unreadable.
    auto kb = loadFixtures("", "no-such-catalogue.txt");
    EXPECT_FALSE(kb->catalogueRead);
    EXPECT_TRUE(anyFileUnreadable(kb->log.diagnostics));
    EXPECT_EQ(kb->catalogue.entryCount, 0);
}
} // namespace
